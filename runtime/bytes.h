// Bytes of files and streams: little-endian fields read byte by byte (any
// alignment, any host byte order), a read position that never passes the
// end of its block, and the CRC-32 that archives and raw images carry. The
// one copy of each for the armlet's readers (archive, manifest, Sortz, mesh
// files) and, since it is all inline and calls nothing, for the host and the
// tools too. Ground floor: no calls, no state.
#pragma once
#include <cstdint>

namespace tessalo {

// The 16-bit and 32-bit little-endian values at p.
constexpr uint32_t ReadLe16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
constexpr uint32_t ReadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A read position inside [at, end) that never passes end.
struct ByteCursor {
  const uint8_t* at;
  const uint8_t* end;
};

constexpr uint32_t Remaining(const ByteCursor& c) { return static_cast<uint32_t>(c.end - c.at); }

// Hands out the next n bytes, or nullptr (and no move) when fewer remain.
constexpr const uint8_t* Take(ByteCursor& c, uint32_t n) {
  if (n > Remaining(c)) return nullptr;
  const uint8_t* p = c.at;
  c.at += n;
  return p;
}

// The next 16-bit or 32-bit little-endian value into `out` (true), or false
// with nothing taken when fewer bytes remain.
constexpr bool TakeLe16(ByteCursor& c, uint32_t& out) {
  const uint8_t* p = Take(c, 2);
  if (p == nullptr) return false;
  out = ReadLe16(p);
  return true;
}
constexpr bool TakeLe32(ByteCursor& c, uint32_t& out) {
  const uint8_t* p = Take(c, 4);
  if (p == nullptr) return false;
  out = ReadLe32(p);
  return true;
}

namespace bytes_detail {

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
inline constexpr CrcTable kCrcTable = MakeCrcTable();

}  // namespace bytes_detail

// The CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, register
// starting at all ones, inverted at the end). A CRC of bytes that follow
// others continues from the earlier result: Crc32(b, n, Crc32(a, m)) is the
// CRC-32 of a then b.
inline uint32_t Crc32(const uint8_t* bytes, uint32_t count, uint32_t previous = 0) {
  uint32_t c = previous ^ 0xFFFFFFFFu;
  for (uint32_t i = 0; i < count; ++i)
    c = bytes_detail::kCrcTable.entry[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

}  // namespace tessalo
