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

uint32_t Read32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

uint32_t PakCrc32(const uint8_t* bytes, uint32_t count) {
  uint32_t c = 0xFFFFFFFFu;
  for (uint32_t i = 0; i < count; ++i) c = kCrcTable.entry[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

bool PakManifestMarked(const uint8_t* body, uint32_t length) {
  if (length < 4) return false;
  for (int i = 0; i < 4; ++i) {
    if (body[i] != kPakManifestMagic[i]) return false;
  }
  return true;
}

bool PakManifestWhole(const uint8_t* body, uint32_t length, uint32_t count) {
  if (count > (0xFFFFFFFFu - 12) / 4 || length != PakManifestBytes(count)) return false;
  if (!PakManifestMarked(body, length) || Read32(body + 4) != count) return false;
  return PakCrc32(body, length - 4) == Read32(body + length - 4);
}

bool PakManifestEntry(const uint8_t* body, uint32_t length, uint32_t count, uint32_t k,
                      uint32_t& crc) {
  if (k >= count || !PakManifestWhole(body, length, count)) return false;
  crc = Read32(body + 8 + 4 * k);
  return true;
}

}  // namespace tessalo
