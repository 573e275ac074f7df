// Memory whose addresses fit a 32-bit field: the host keeps the data block
// and the frame buffers in ArmletEnv's 32-bit address words. On a 64-bit
// machine the pages are placed below 4 GiB (MAP_32BIT, else hinted
// addresses); a request that cannot be placed there fails with null.
#pragma once
#include <cstddef>

namespace platform {

void* AllocateLow(size_t size, bool executable);
// Releases a block of AllocateLow; false if the address is not one.
bool FreeLow(void* block);

}  // namespace platform
