#include "resources/pak_manifest.h"

namespace tessalo {

namespace {

struct CrcTable {
  uint32_t entry[256];
};

constexpr CrcTable MakeCrcTable() {
  CrcTable t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t.entry[n] = c;
  }
  return t;
}

// Built by the compiler: no code runs to fill it.
constexpr CrcTable kCrcTable = MakeCrcTable();

constexpr uint32_t kHeaderBytes = 12;   // fileCount, dirCount, where the manifest is
constexpr uint32_t kTrailerBytes = 4;   // the work-block word
// The manifest's entry in front of its body: name length 0, check byte,
// directory 0, size, the terminator, then the chunk's tag and length.
constexpr uint32_t kEntryHeadBytes = 14;
constexpr uint8_t kTagStoredLast = 0x55;

uint32_t Read16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Read32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool HasMagic(const uint8_t* body, const uint8_t (&magic)[4]) {
  for (int i = 0; i < 4; ++i) {
    if (body[i] != magic[i]) return false;
  }
  return true;
}

// Is the entry in front of a body of `length` bytes a nameless root entry of
// one stored chunk of exactly that length? (Its check byte is not looked
// at here.)
bool NamelessEntryHead(const uint8_t* head, uint32_t length) {
  return head[0] == 0 && Read16(head + 2) == 0 && Read32(head + 4) == length &&
         head[9] == kTagStoredLast && Read32(head + 10) == length;
}

}  // namespace

uint32_t PakCrc32(const uint8_t* bytes, uint32_t count, uint32_t previous) {
  uint32_t c = previous ^ 0xFFFFFFFFu;
  for (uint32_t i = 0; i < count; ++i) c = kCrcTable.entry[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

uint32_t PakEntryCrc(const uint8_t* directory, uint32_t directoryLength, const uint8_t* name,
                     uint32_t nameLength, const uint8_t* bytes, uint32_t size) {
  const uint8_t dirLength = static_cast<uint8_t>(directoryLength);
  const uint8_t fileLength = static_cast<uint8_t>(nameLength);
  uint32_t crc = PakCrc32(&dirLength, 1);
  crc = PakCrc32(directory, directoryLength, crc);
  crc = PakCrc32(&fileLength, 1, crc);
  crc = PakCrc32(name, nameLength, crc);
  return PakCrc32(bytes, size, crc);
}

PakManifestView PakFindManifest(const uint8_t* image, uint32_t length) {
  PakManifestView none = {PakManifestView::kNone, 0, nullptr};
  constexpr uint32_t kSmallest = kHeaderBytes + kEntryHeadBytes + 12 + kTrailerBytes;
  if (length < kSmallest) return none;
  const uint32_t fileCount = Read32(image);
  const uint32_t headerWord = Read32(image + 8);
  bool seen = false;  // any trace of a manifest

  // Where the entry count puts it: the last entry, its body ending at the
  // work-block word.
  if (fileCount != 0 && fileCount - 1 <= (length - kSmallest) / 4) {
    const uint32_t count = fileCount - 1;
    const uint32_t bytes = PakManifestBytes(count);
    const uint32_t at = length - kTrailerBytes - bytes;
    const uint8_t* body = image + at;
    const uint8_t* head = body - kEntryHeadBytes;
    const bool headOk = NamelessEntryHead(head, bytes) && head[1] == (count & 0xFF);
    const bool named = HasMagic(body, kPakManifestMagic);
    const bool bytesOnly = HasMagic(body, kPakManifestMagicBytesOnly);
    if (headOk && (named || bytesOnly) && headerWord == at && Read32(body + 4) == count &&
        PakCrc32(body, bytes - 4) == Read32(body + bytes - 4)) {
      return {named ? PakManifestView::kNamed : PakManifestView::kBytesOnly, count, body + 8};
    }
    seen = headOk || named || bytesOnly || headerWord == at;
  }
  // Where the header word puts it: a nameless root entry whose one stored
  // chunk there ends at the work-block word (a damaged entry count moves
  // the place above, not this one).
  if (!seen && headerWord >= kHeaderBytes + kEntryHeadBytes &&
      headerWord <= length - kTrailerBytes - 12) {
    seen = NamelessEntryHead(image + headerWord - kEntryHeadBytes,
                             length - kTrailerBytes - headerWord);
  }
  if (seen) return {PakManifestView::kDamaged, 0, nullptr};
  return none;
}

uint32_t PakManifestCrc(const PakManifestView& manifest, uint32_t k) {
  return Read32(manifest.crcs + 4 * k);
}

bool PakManifestMatches(const PakManifestView& manifest, uint32_t k, const uint8_t* directory,
                        uint32_t directoryLength, const uint8_t* name, uint32_t nameLength,
                        const uint8_t* bytes, uint32_t size) {
  if (k >= manifest.count) return false;
  uint32_t crc = 0;
  if (manifest.kind == PakManifestView::kNamed) {
    crc = PakEntryCrc(directory, directoryLength, name, nameLength, bytes, size);
  } else if (manifest.kind == PakManifestView::kBytesOnly) {
    crc = PakCrc32(bytes, size);
  } else {
    return false;
  }
  return crc == PakManifestCrc(manifest, k);
}

}  // namespace tessalo
