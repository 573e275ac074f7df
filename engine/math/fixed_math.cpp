// Table-driven integer geometry: sine and cosine, arc tangent, square root,
// reciprocal, floor logarithm, face normals, normalisation and texture
// coordinate rebasing. The constant tables are in math_tables.cpp.
#include "engine/math/fixed_math.h"

namespace tessalo {

uint32_t* ReciprocalTable = nullptr;

void ReciprocalTableFill(uint32_t* table) {
  for (int32_t i = 1; i < 8192; ++i) table[i] = static_cast<uint32_t>(0x400000 / i);
  table[0] = table[1];
}

int32_t Sin(Angle angle) {
  const int32_t k = angle & 0x7FF;
  const int32_t value = SinTable[(angle & 0x800) ? 2048 - k : k];
  return (angle & 0x1000) ? -value : value;
}

int32_t Cos(Angle angle) { return Sin(AddWrap(angle, 2048)); }

namespace {

uint32_t Magnitude(int32_t v) {
  return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
}

// AtanTable index of small / big (small <= big, big > 0) in 1024ths. The
// 32-bit quotient (small << 10) / big is used whenever small << 10 fits;
// only larger magnitudes, where that shift would overflow, divide in 64 bits.
int32_t AtanIndex(uint32_t small, uint32_t big) {
  if (small < 0x200000u) return static_cast<int32_t>((small << 10) / big);
  return static_cast<int32_t>((static_cast<uint64_t>(small) << 10) / big);
}

}  // namespace

// The angle of direction (x, y); never 0: the +x axis gives 1.
Angle Atan2(int32_t x, int32_t y) {
  if (x == 0) return y >= 0 ? 2048 : 6144;
  const uint32_t ax = Magnitude(x);
  const uint32_t ay = Magnitude(y);
  const bool xMajor = ax >= ay;
  const int32_t t = xMajor ? AtanTable[AtanIndex(ay, ax)] : AtanTable[AtanIndex(ax, ay)];
  if (y >= 0) {
    if (x > 0) return xMajor ? t + 1 : 2047 - t;
    return xMajor ? 4095 - t : 2049 + t;
  }
  if (x < 0) return xMajor ? 4097 + t : 6143 - t;
  return xMajor ? 8191 - t : 6145 + t;
}

int32_t Sqrt(int32_t n) {
  if (n < 0) return 0;
  if (n < 0x1000) return SqrtTable[n] >> 10;
  if (n < 0x10000) return SqrtTable[n >> 4] >> 8;
  if (n < 0x1000000) return SqrtTable[n >> 12] >> 4;
  return SqrtTable[n >> 20];
}

namespace {

// Entry i of the current reciprocal table. Before any render context has
// set one up, the same values come from a division.
uint32_t ReciprocalEntry(uint32_t i) {
  if (ReciprocalTable != nullptr) return ReciprocalTable[i];
  return 0x400000u / (i > 1 ? i : 1u);
}

}  // namespace

uint32_t Reciprocal(uint32_t n) {
  if (n < 0x2000u) return ReciprocalEntry(n);
  if (n < 0x8000u) return ReciprocalEntry(n >> 2) >> 2;
  if (n < 0x20000u) return ReciprocalEntry(n >> 4) >> 4;
  if (n < 0x80000u) return ReciprocalEntry(n >> 6) >> 6;
  if (n < 0x200000u) return ReciprocalEntry(n >> 8) >> 8;
  if (n < 0x800000u) return ReciprocalEntry(n >> 10) >> 10;
  return 0;  // 0x400000 / n for every n from 0x800000 up
}

// Negative values (outside the domain) give 0 instead of shifting forever.
int32_t Log2(int32_t n) {
  if (n <= 1) return 0;
  int32_t count = 0;
  while ((n >>= 1) != 0) ++count;
  return count;
}

void FaceNormal(const Vec3& a, const Vec3& b, const Vec3& c, Vec3& out) {
  const Vec3 e1{SubWrap(b.x, a.x), SubWrap(b.y, a.y), SubWrap(b.z, a.z)};
  const Vec3 e2{SubWrap(c.x, a.x), SubWrap(c.y, a.y), SubWrap(c.z, a.z)};
  int32_t x = SubWrap(MulWrap(e1.y, e2.z), MulWrap(e1.z, e2.y));
  int32_t y = SubWrap(MulWrap(e1.z, e2.x), MulWrap(e1.x, e2.z));
  int32_t z = SubWrap(MulWrap(e1.x, e2.y), MulWrap(e1.y, e2.x));
  auto large = [](int32_t v) { return v >= 32768 || v <= -32768; };
  while (large(x) || large(y) || large(z)) {
    x >>= 2;
    y >>= 2;
    z >>= 2;
  }
  out = Vec3{x, y, z};
}

void Normalize(Vec3& v) {
  const int32_t s = AddWrap(AddWrap(MulWrap(v.x, v.x), MulWrap(v.y, v.y)), MulWrap(v.z, v.z));
  if (s < 4) {
    v = Vec3{0, 0, 0};
    return;
  }
  const int32_t d = static_cast<int32_t>(Reciprocal(static_cast<uint32_t>(Sqrt(s))));
  v.x = MulWrap(v.x, d) >> 8;
  v.y = MulWrap(v.y, d) >> 8;
  v.z = MulWrap(v.z, d) >> 8;
}

namespace {

// Moves three coordinates by the same multiple of 256 so the smallest lies
// in 0..255.
void Rebase(int16_t& a, int16_t& b, int16_t& c) {
  int32_t m = a < b ? a : b;
  if (c < m) m = c;
  m &= ~0xFF;
  a = static_cast<int16_t>(a - m);
  b = static_cast<int16_t>(b - m);
  c = static_cast<int16_t>(c - m);
}

}  // namespace

void RebaseTexCoords(int16_t uv[6]) {
  Rebase(uv[0], uv[2], uv[4]);
  Rebase(uv[1], uv[3], uv[5]);
}

}  // namespace tessalo
