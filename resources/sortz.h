// Sortz: the block decompressor of the pak archive (arithmetic-coded
// move-to-front ranks over an inverse block-sorting transform, checked by a
// checksum over the decoded block).
#pragma once
#include <cstdint>

namespace tessalo {

// Status codes (statusSortz).
enum : int32_t {
  kSortzOk = 0,
  kSortzNoMemory = 1,   // "cannot allocate memory"
  kSortzBadData = 2,    // "CRC error"
  kSortzBadParam = 3,   // "bad parameter" (never set)
  kSortzBlockSmall = 4, // "fixed uncompress block size too small"
};

struct SortzState;  // defined in resources/sortz_state.h

// The one static decoder state.
SortzState& SortzSystemState();
int32_t SortzStatus(const SortzState& state);

// Decodes one stream into *output (M bytes), or into a buffer of its own
// stored there when *output is null. Returns M, or 0 with the reason in the
// state's status. The stream's own lengths say how far it is read.
uint32_t SortzDecode(SortzState& state, const uint8_t* stream, uint8_t** output);
// The same for a stream known to occupy `available` bytes (the archive's
// chunk length): a header whose stream lengths reach beyond them is refused
// with status 2.
uint32_t SortzDecodeSized(SortzState& state, const uint8_t* stream, uint32_t available,
                          uint8_t** output);
// Lends the decoder a work area of size bytes (taken when a stream's work
// fits in it). Returns 1, or 0 with statusSortz 4 when it is smaller than
// SortzWorkBlockNeeded(); it is lent all the same.
int SortzSetWorkBlock(void* block, uint32_t size);
// The work-area size the system archive's trailing word asks for: 0 without
// an archive or for an image shorter than the word. Defined by the archive
// reader (resources/pak.cpp), which owns the image; the decoder only asks.
uint32_t SortzWorkBlockNeeded();
void SortzClearWorkBlock();  // no lent work area
uint32_t SortzChecksum(const uint8_t* bytes, uint32_t count);

}  // namespace tessalo
