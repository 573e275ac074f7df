// Start-up of the resources floor on the armlet's first call, after the
// runtime's: the in-memory archive and its decompressor.
#pragma once
#include <cstdint>

namespace tessalo {

// Sets up the system archive over pakData (no archive when it is null or
// pakLength is not positive), tied to the system decoder state, and takes
// back any work block lent to the decoder before.
void ResourcesStart(const void* pakData, int32_t pakLength);

}  // namespace tessalo
