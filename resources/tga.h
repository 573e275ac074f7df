// Uncompressed 24-bit TGA images read from the archive and turned into
// colour indices (RRGGGBBB).
#pragma once
#include <cstdint>

namespace tessalo {

int LoadTga(const char* name, int32_t* width, int32_t* height, uint8_t** pixels,
            uint8_t* averageIndex);
void FlipRows(uint8_t* data, int32_t rowBytes, int32_t rowCount);

}  // namespace tessalo
