/// @file
/// Integer geometry for the whole engine: table-driven sine, arc tangent,
/// square root and reciprocal, base-2 logarithm, face normals and vector
/// normalisation. Formats: Angle has 8192 units per turn (low 13 bits count);
/// Q14 has 16384 = 1.0; 16.16 has 65536 = 1.0.
#pragma once
#include <cstdint>

namespace tessalo {

/// An angle: 8192 units per turn, only the low 13 bits count.
using Angle = int32_t;

/// A point or vector. In view space y is up and z is negative in front of
/// the camera; a screen point holds x and y in pixels and z its depth.
struct Vec3 {
  int32_t x;  ///< first coordinate
  int32_t y;  ///< second coordinate
  int32_t z;  ///< third coordinate
};

/// Products that the engine lets wrap modulo 2^32, computed without signed
/// overflow.
inline int32_t MulWrap(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
/// a + b modulo 2^32.
inline int32_t AddWrap(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
/// a - b modulo 2^32.
inline int32_t SubWrap(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
/// Left shift of a possibly negative value, as the two's-complement machine does.
inline int32_t ShlWrap(int32_t a, int s) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) << s);
}

/// SinTable[i] = trunc(16384 sin(i pi / 4096)), i = 0..2048: a quarter wave.
extern const int16_t SinTable[2049];
/// AtanTable[i] = trunc(4096 / pi atan(i / 1024)), i = 0..1024; entry 1024 = 1023.
extern const uint16_t AtanTable[1025];
/// SqrtTable[i] = round(1024 sqrt(i)), i = 0..4095.
extern const uint16_t SqrtTable[4096];
/// ReciprocalTable[i] = floor(0x400000 / i), 8192 entries, entry 0 = entry 1.
/// It lives in the current render context's block; RenderContextCreate points
/// this at it.
extern uint32_t* ReciprocalTable;
/// Writes the 8192 reciprocal entries into table (entry 0 = entry 1 = 0x400000).
void ReciprocalTableFill(uint32_t* table);

int32_t Sin(Angle angle);              ///< Q14
int32_t Cos(Angle angle);              ///< Sin(angle + 2048)
Angle Atan2(int32_t x, int32_t y);     ///< 1..8191
int32_t Sqrt(int32_t n);               ///< about floor(sqrt n); 0 for n < 0
uint32_t Reciprocal(uint32_t n);       ///< about 0x400000 / n
int32_t Log2(int32_t n);               ///< floor(log2 n); 0 for n <= 1
/// The normal of triangle a, b, c (the cross product of b - a and c - a),
/// shifted down by steps of 2 bits until every component fits in 16 bits.
void FaceNormal(const Vec3& a, const Vec3& b, const Vec3& c, Vec3& out);
void Normalize(Vec3& v);               ///< to length 16384
void RebaseTexCoords(int16_t uv[6]);   ///< ua, va, ub, vb, uc, vc

}  // namespace tessalo
