// The ways of the portrait copy behind CopyLinear: two pixels per write on
// any machine, eight at a time in the compiler's generic vectors, and eight
// at a time in SSE2 on x86. CopyLinear picks SSE2 there, the generic vectors
// on NEON, the pairs elsewhere. The pairs (present.cpp) are the reference;
// the vector bodies are in present_vector.h and present_sse2.h. All take
// CopyLinear's arguments and must write the same pixels; they are declared
// here so that a test can hold them against each other.
#pragma once
#include <cstdint>

namespace tessalo {

// Every way indexes the shade table with the low 13 bits of a back-buffer
// word (shade level x 256 + colour index), so that stray bits never read
// past its 8192 entries.
constexpr uint32_t kShadeIndexMask = 0x1FFF;

// The present's three copies of the back buffer into the frame buffer, one
// per display mode: portrait rows, and the two landscape column orders.
void CopyLinear(const uint16_t* shadeTable, uint32_t* backBuffer, uint16_t* frameBuffer,
                uint32_t countAndClear);
void CopyColumnsDown(const uint16_t* shadeTable, uint32_t* backBuffer, uint16_t* frameBuffer,
                     uint32_t clearValue);
void CopyColumnsUp(const uint16_t* shadeTable, uint32_t* backBuffer, uint16_t* frameBuffer,
                   uint32_t clearValue);

void CopyLinearPairs(const uint16_t* shadeTable, uint32_t* backBuffer, uint16_t* frameBuffer,
                     uint32_t countAndClear);
void CopyLinearVector(const uint16_t* shadeTable, uint32_t* backBuffer, uint16_t* frameBuffer,
                      uint32_t countAndClear);
#if defined(__x86_64__)
// Only on a processor with AVX2 (RasterAvx2Available).
void CopyLinearAvx2(const uint16_t* shadeTable, uint32_t* backBuffer, uint16_t* frameBuffer,
                    uint32_t countAndClear);
#endif
#if defined(__SSE2__)
void CopyLinearSse2(const uint16_t* shadeTable, uint32_t* backBuffer, uint16_t* frameBuffer,
                    uint32_t countAndClear);
#endif

}  // namespace tessalo
