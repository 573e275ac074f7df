// The two inverse transforms at the end of a Sortz decode: move-to-front
// (MTF-1) and the block-sorting transform.
#pragma once
#include <cstdint>

#include "resources/sortz_state.h"

namespace tessalo {

// Replaces the M letters in bytes by the values the ranks stand for: letters
// 0 and 1 are ranks 0 and 1, each letter 2 takes the next rank of escapes.
// Leaves in state.counts the number of times each value occurs.
void SortzInverseMtf(SortzState& state, uint8_t* bytes, uint32_t count, const uint8_t* escapes);

// Rebuilds the block from its transformed form in bytes (count < 2^24,
// primary < count), using words (count 32-bit words) as scratch and the
// occurrences of each byte value in state.counts (as SortzInverseMtf leaves
// them). The primary position is counted last among the positions holding
// its byte.
void SortzInverseBlockTransform(SortzState& state, uint8_t* bytes, uint32_t count,
                                uint32_t primary, uint32_t* words);

}  // namespace tessalo
