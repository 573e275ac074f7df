// The Sortz encoder (host only): builds the streams that the armlet's
// decoder reads. Forward block-sorting transform, forward MTF-1, the split of
// ranks into letters and escapes, and the two arithmetic coders over the very
// models the decoder adapts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Largest block whose work area fits the render context's back buffer:
// (76784 + 16) x 4 = 307200.
constexpr uint32_t kSortzMaxBlock = 76784;
constexpr uint32_t kSortzMaxLength = (1u << 24) - 1;

// Work area a stream of block capacity N needs.
constexpr uint64_t SortzWorkArea(uint64_t capacity) { return (capacity + 16) * 4; }

struct SortzEncodeOptions {
  uint32_t capacity = 0;     // N; 0 = the block's length
  bool lastByteSum = false;  // code the last byte as its difference to the one before
};

// Encodes 1..kSortzMaxLength bytes as one stream; an empty result for a size
// outside that range.
std::vector<uint8_t> SortzEncode(const uint8_t* data, size_t size,
                                 const SortzEncodeOptions& options = {});

// The pieces of the forward path, exposed for tests.
// Block transform: the last column of the sorted suffixes, an end of block
// sorting above every byte, and the row of the whole block (the primary
// index, which the decoder counts last among its byte).
std::vector<uint8_t> SortzForwardBlockTransform(const uint8_t* data, size_t size,
                                                uint32_t& primary);
std::vector<uint8_t> SortzForwardMtf(const std::vector<uint8_t>& bytes);
