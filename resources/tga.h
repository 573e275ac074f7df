/// @file
/// Uncompressed 24-bit TGA images read from the archive and turned into
/// colour indices (RRGGGBBB).
#pragma once
#include <cstdint>

namespace tessalo {

/// Reads the 24-bit TGA `name` from the archive as palette indices
/// (RRGGGBBB), rows in the file's order (FlipRows turns them). On 1,
/// *width and *height hold its size,
/// *pixels a heap block of width x height indices that the caller frees
/// with Free, and *averageIndex (when not null) the image's average colour.
/// Returns 0 when the file is missing, not a 24-bit TGA or the heap is full.
int LoadTga(const char* name, int32_t* width, int32_t* height, uint8_t** pixels,
            uint8_t* averageIndex);
/// Reverses the order of `rowCount` rows of `rowBytes` bytes in place.
void FlipRows(uint8_t* data, int32_t rowBytes, int32_t rowCount);

}  // namespace tessalo
