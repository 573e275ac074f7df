// The pak archive reader: named read-only files inside the in-memory archive
// image, opened by walking its directory names and entries and assembling
// the entry's chunks (stored, or Sortz streams decoded in place). Nothing
// here writes to the image; every read of it goes through a cursor that is
// checked against the end of the image first.
#include "resources/pak.h"

#include "resources/pak_archive.h"
#include "resources/pak_manifest.h"
#include "resources/sortz.h"
#include "resources/sortz_state.h"
#include "runtime/armlet_env.h"
#include "runtime/bytes.h"
#include "runtime/heap.h"
#include "runtime/standard.h"

namespace tessalo {

namespace {

Pak g_pak = {};

constexpr uint8_t kTagCompressedLast = 0x5A;
constexpr uint8_t kTagCompressedMore = 0xAA;
constexpr uint8_t kTagStoredLast = 0x55;
constexpr uint8_t kTagStoredMore = 0xA5;

constexpr uint32_t kHeaderBytes = 12;    // fileCount, dirCount, where the manifest is
constexpr uint32_t kTrailerBytes = 4;    // the work-block size
constexpr uint32_t kEntryFixedBytes = 8; // name length, check, directory, size
constexpr uint32_t kChunkFixedBytes = 5; // tag, body length
constexpr uint32_t kSortzLengthAt = 10;  // decoded length inside a Sortz header

bool IsTag(uint8_t tag) {
  return tag == kTagCompressedLast || tag == kTagCompressedMore || tag == kTagStoredLast ||
         tag == kTagStoredMore;
}
bool IsLastTag(uint8_t tag) { return tag == kTagCompressedLast || tag == kTagStoredLast; }
bool IsStoredTag(uint8_t tag) { return tag == kTagStoredLast || tag == kTagStoredMore; }

struct Chunk {
  uint8_t tag;
  uint32_t length;
  const uint8_t* body;
};

// The chunk at the cursor: its tag must be known and its body must end inside
// the image.
bool NextChunk(ByteCursor& c, Chunk& chunk) {
  const uint8_t* head = Take(c, kChunkFixedBytes);
  if (head == nullptr || !IsTag(head[0])) return false;
  chunk.tag = head[0];
  chunk.length = ReadLe32(head + 1);
  chunk.body = Take(c, chunk.length);
  return chunk.body != nullptr;
}

// A backslash counts as a slash, a to z as A to Z.
uint8_t Fold(uint8_t c) {
  if (c == '\\') return '/';
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 'A');
  return c;
}

bool NamesEqual(const uint8_t* a, const char* b, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    if (Fold(a[i]) != Fold(static_cast<uint8_t>(b[i]))) return false;
  }
  return true;
}

bool IsHandle(const Pak& pak, const PakFile* file) {
  for (const PakFile& f : pak.files) {
    if (&f == file) return true;
  }
  return false;
}

bool IsOpenHandle(const Pak& pak, const PakFile* file) {
  return file != nullptr && IsHandle(pak, file) && file->open;
}

PakFile* Refuse(Pak& pak, int32_t status) {
  pak.status = status;
  return nullptr;
}

// Assembles every chunk of a file into buffer (size bytes). The chunks must
// yield exactly size bytes.
int32_t Assemble(Pak& pak, ByteCursor c, uint8_t* buffer, uint32_t size) {
  uint32_t filled = 0;
  for (;;) {
    Chunk chunk;
    if (!NextChunk(c, chunk)) return kPakDamaged;
    if (IsStoredTag(chunk.tag)) {
      if (chunk.length > size - filled) return kPakDamaged;
      MemCopy(buffer + filled, chunk.body, static_cast<int32_t>(chunk.length));
      filled += chunk.length;
    } else {
      if (chunk.length >= kSortzLengthAt + 4 &&
          ReadLe32(chunk.body + kSortzLengthAt) > size - filled) {
        return kPakDamaged;
      }
      if (pak.sortz == nullptr) return kPakDecodeFailed;
      uint8_t* out = buffer + filled;
      const uint32_t decoded = SortzDecodeSized(*pak.sortz, chunk.body, chunk.length, &out);
      if (decoded == 0) return kPakDecodeFailed;
      filled += decoded;
    }
    if (IsLastTag(chunk.tag)) break;
  }
  return filled == size ? kPakOk : kPakDamaged;
}

}  // namespace

Pak& PakSystem() { return g_pak; }

void PakSetup(Pak& pak, SortzState* sortz, const void* data, uint32_t length) {
  MemSet(&pak, 0, static_cast<int32_t>(sizeof(Pak)));
  pak.sortz = sortz;
  if (data != nullptr && length != 0) {
    pak.data = static_cast<const uint8_t*>(data);
    pak.length = length;
    pak.end = pak.data + length;
  }
}

// Declared with the decoder, which asks it of the archive it decodes for.
uint32_t SortzWorkBlockNeeded() {
  const Pak& pak = g_pak;
  if (pak.data == nullptr || pak.length < kTrailerBytes) return 0;
  return ReadLe32(pak.end - kTrailerBytes);
}

PakFile* PakOpen(Pak& pak, const char* name, const char* mode) {
  // The decoder's status is copied out with this open's result, so an
  // earlier decode failure must not outlive it.
  if (pak.sortz) pak.sortz->status = kSortzOk;
  if (pak.data == nullptr) return Refuse(pak, kPakNoArchive);
  pak.status = kPakOk;
  if (name != nullptr) {
    // Kept for the error report when the file's user gives up on it.
    int32_t n = 0;
    for (; n + 1 < int32_t(sizeof pak.lastName) && name[n] != 0; ++n) pak.lastName[n] = name[n];
    pak.lastName[n] = 0;
  }
  if (name == nullptr || mode == nullptr || mode[0] != 'r' || mode[1] != 'b') {
    return Refuse(pak, kPakBadParameter);
  }
  PakFile* file = nullptr;
  for (PakFile& f : pak.files) {
    if (!f.open) {
      file = &f;
      break;
    }
  }
  if (file == nullptr) return Refuse(pak, kPakTooManyOpen);

  // Split the name at its last separator.
  if (name[0] == 0) return Refuse(pak, kPakBadParameter);
  uint32_t length = 0;
  int64_t separator = -1;
  for (; name[length] != 0; ++length) {
    if (name[length] == '/' || name[length] == '\\') separator = length;
  }
  const char* filePart = name + (separator + 1);
  const uint32_t fileLength = length - static_cast<uint32_t>(separator + 1);
  if (fileLength == 0) return Refuse(pak, kPakBadParameter);
  const uint32_t dirLength = separator > 0 ? static_cast<uint32_t>(separator) : 0;

  // The header and the trailing work-block word must both be there.
  if (pak.length < kHeaderBytes + kTrailerBytes) return Refuse(pak, kPakDamaged);
  ByteCursor c = {pak.data, pak.end};
  const uint8_t* header = Take(c, kHeaderBytes);
  const uint32_t fileCount = ReadLe32(header);
  const uint32_t dirCount = ReadLe32(header + 4);

  // Directory names: the first equal one gives the wanted index.
  uint32_t wanted = 0;
  const uint8_t* wantedText = nullptr;
  for (uint32_t k = 0; k < dirCount; ++k) {
    const uint8_t* n = Take(c, 1);
    if (n == nullptr) return Refuse(pak, kPakDamaged);
    const uint8_t* text = Take(c, n[0]);
    if (text == nullptr) return Refuse(pak, kPakDamaged);
    if (dirLength != 0 && wanted == 0 && n[0] == dirLength && NamesEqual(text, name, dirLength)) {
      wanted = k + 1;
      wantedText = text;
    }
  }
  if (dirLength != 0 && wanted == 0) return Refuse(pak, kPakNotFound);

  // File entries, each checked by its position, until the name matches.
  uint32_t size = 0;
  uint32_t index = 0;
  const uint8_t* entryName = nullptr;
  bool found = false;
  for (uint32_t k = 0; k < fileCount && !found; ++k) {
    const uint8_t* entry = Take(c, kEntryFixedBytes);
    if (entry == nullptr || entry[1] != (k & 0xFF)) return Refuse(pak, kPakDamaged);
    const uint32_t n = entry[0];
    const uint8_t* text = Take(c, n + 1);  // the name and its terminator
    if (text == nullptr) return Refuse(pak, kPakDamaged);
    size = ReadLe32(entry + 4);
    if (n == fileLength && ReadLe16(entry + 2) == wanted && NamesEqual(text, filePart, n)) {
      found = true;
      index = k;
      entryName = text;
    } else if (size != 0) {
      Chunk chunk;
      do {
        if (!NextChunk(c, chunk)) return Refuse(pak, kPakDamaged);
      } while (!IsLastTag(chunk.tag));
    }
  }
  if (!found) return Refuse(pak, kPakNotFound);
  // A manifest that does not check, or that the header disagrees with,
  // makes the archive damaged before any work is spent on the file.
  const PakManifestView manifest = PakFindManifest(pak.data, pak.length);
  if (manifest.kind == PakManifestView::kDamaged) return Refuse(pak, kPakDamaged);

  file->size = size;
  file->position = 0;
  file->owned = 0;
  file->firstChunk = c.at;
  file->data = nullptr;
  if (size != 0) {
    ByteCursor first = c;
    Chunk chunk;
    if (!NextChunk(first, chunk)) return Refuse(pak, kPakDamaged);
    if (chunk.tag == kTagStoredLast) {
      // One stored chunk is read in place; it must hold the whole file.
      if (chunk.length != size) return Refuse(pak, kPakDamaged);
      file->data = chunk.body;
    } else {
      if (size > 0x7FFFFFFF) return Refuse(pak, kPakNoMemory);
      uint8_t* buffer = static_cast<uint8_t*>(Malloc(static_cast<int32_t>(size)));
      if (buffer == nullptr) return Refuse(pak, kPakNoMemory);
      const int32_t status = Assemble(pak, c, buffer, size);
      if (status != kPakOk) {
        Free(buffer);
        return Refuse(pak, status);
      }
      file->owned = 1;
      file->data = buffer;
    }
  }
  // The name and bytes must be the ones the manifest recorded when it was
  // built.
  if (manifest.kind != PakManifestView::kNone &&
      !PakManifestMatches(manifest, index, wantedText, dirLength, entryName, fileLength,
                          file->data, size)) {
    if (file->owned) Free(const_cast<uint8_t*>(file->data));
    file->owned = 0;
    file->data = nullptr;
    return Refuse(pak, kPakBadCrc);
  }
  file->open = 1;
  return file;
}

int32_t PakRead(Pak& pak, void* buffer, int32_t elementSize, int32_t count, PakFile* file) {
  if (!IsOpenHandle(pak, file)) {
    pak.status = kPakBadHandle;
    return 0;
  }
  if (elementSize < 0 || count < 0) {
    pak.status = kPakBadParameter;
    return 0;
  }
  const uint64_t n = uint64_t(uint32_t(elementSize)) * uint32_t(count);
  if (uint64_t(file->position) + n > file->size) return 0;
  if (n != 0 && buffer == nullptr) {
    pak.status = kPakBadParameter;
    return 0;
  }
  uint8_t* to = static_cast<uint8_t*>(buffer);
  const uint8_t* from = file->data + file->position;
  for (uint64_t left = n; left != 0;) {
    const uint32_t piece = left > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(left);
    MemCopy(to, from, static_cast<int32_t>(piece));
    to += piece;
    from += piece;
    left -= piece;
  }
  file->position += static_cast<uint32_t>(n);
  return count;
}

int32_t PakSeek(Pak& pak, PakFile* file, int32_t offset, int32_t whence) {
  if (!IsOpenHandle(pak, file)) {
    pak.status = kPakBadHandle;
    return 1;
  }
  int64_t target;
  switch (whence) {
    case 0: target = offset; break;
    case 1: target = int64_t(file->position) + offset; break;
    case 2: target = int64_t(file->size) - offset; break;
    default: pak.status = kPakBadParameter; return 1;
  }
  if (target < 0 || target > int64_t(file->size)) return 1;
  file->position = static_cast<uint32_t>(target);
  return 0;
}

int32_t PakTell(Pak& pak, PakFile* file) {
  if (!IsOpenHandle(pak, file)) {
    pak.status = kPakBadHandle;
    return -1;
  }
  return static_cast<int32_t>(file->position);
}

int32_t PakClose(Pak& pak, PakFile* file) {
  if (!IsOpenHandle(pak, file)) {
    pak.status = kPakBadHandle;
    return -1;
  }
  if (file->owned) Free(const_cast<uint8_t*>(file->data));
  file->open = 0;
  file->owned = 0;
  file->size = 0;
  file->position = 0;
  file->firstChunk = nullptr;
  file->data = nullptr;
  return 0;
}

// ---- The entry points: the one archive, its status copied to ArmletEnv ----

namespace {
void ReportFiles(const Pak& pak) {
  if (g_env) g_env->statusFiles = static_cast<uint8_t>(pak.status);
}
}  // namespace

PakFile* PakOpen(const char* name, const char* mode) {
  Pak& pak = PakSystem();
  PakFile* file = PakOpen(pak, name, mode);
  ReportFiles(pak);
  if (g_env) g_env->statusSortz = static_cast<uint8_t>(pak.sortz ? pak.sortz->status : 0);
  return file;
}

int32_t PakRead(void* buffer, int32_t elementSize, int32_t count, PakFile* file) {
  Pak& pak = PakSystem();
  const int32_t result = PakRead(pak, buffer, elementSize, count, file);
  ReportFiles(pak);
  return result;
}

int32_t PakClose(PakFile* file) {
  Pak& pak = PakSystem();
  const int32_t result = PakClose(pak, file);
  ReportFiles(pak);
  return result;
}

int32_t PakSeek(PakFile* file, int32_t offset, int32_t whence) {
  Pak& pak = PakSystem();
  const int32_t result = PakSeek(pak, file, offset, whence);
  ReportFiles(pak);
  return result;
}

int32_t PakTell(PakFile* file) {
  Pak& pak = PakSystem();
  const int32_t result = PakTell(pak, file);
  ReportFiles(pak);
  return result;
}

}  // namespace tessalo
