#include "resources/pak_manifest.h"

#include "runtime/bytes.h"

namespace tessalo {

namespace {

constexpr uint32_t kHeaderBytes = 12;   // fileCount, dirCount, where the manifest is
constexpr uint32_t kTrailerBytes = 4;   // the work-block word
// The manifest's entry in front of its body: name length 0, check byte,
// directory 0, size, the terminator, then the chunk's tag and length.
constexpr uint32_t kEntryHeadBytes = 14;
constexpr uint8_t kTagStoredLast = 0x55;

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
  return head[0] == 0 && ReadLe16(head + 2) == 0 && ReadLe32(head + 4) == length &&
         head[9] == kTagStoredLast && ReadLe32(head + 10) == length;
}

}  // namespace

uint32_t PakEntryCrc(const uint8_t* directory, uint32_t directoryLength, const uint8_t* name,
                     uint32_t nameLength, const uint8_t* bytes, uint32_t size) {
  const uint8_t dirLength = static_cast<uint8_t>(directoryLength);
  const uint8_t fileLength = static_cast<uint8_t>(nameLength);
  uint32_t crc = Crc32(&dirLength, 1);
  crc = Crc32(directory, directoryLength, crc);
  crc = Crc32(&fileLength, 1, crc);
  crc = Crc32(name, nameLength, crc);
  return Crc32(bytes, size, crc);
}

PakManifestView PakFindManifest(const uint8_t* image, uint32_t length) {
  PakManifestView none = {PakManifestView::kNone, 0, nullptr};
  constexpr uint32_t kSmallest = kHeaderBytes + kEntryHeadBytes + 12 + kTrailerBytes;
  if (length < kSmallest) return none;
  const uint32_t fileCount = ReadLe32(image);
  const uint32_t headerWord = ReadLe32(image + 8);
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
    if (headOk && (named || bytesOnly) && headerWord == at && ReadLe32(body + 4) == count &&
        Crc32(body, bytes - 4) == ReadLe32(body + bytes - 4)) {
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
  return ReadLe32(manifest.crcs + 4 * k);
}

bool PakManifestMatches(const PakManifestView& manifest, uint32_t k, const uint8_t* directory,
                        uint32_t directoryLength, const uint8_t* name, uint32_t nameLength,
                        const uint8_t* bytes, uint32_t size) {
  if (k >= manifest.count) return false;
  uint32_t crc = 0;
  if (manifest.kind == PakManifestView::kNamed) {
    crc = PakEntryCrc(directory, directoryLength, name, nameLength, bytes, size);
  } else if (manifest.kind == PakManifestView::kBytesOnly) {
    crc = Crc32(bytes, size);
  } else {
    return false;
  }
  return crc == PakManifestCrc(manifest, k);
}

}  // namespace tessalo
