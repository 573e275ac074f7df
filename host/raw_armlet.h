// armlethost's program: the armlet is not linked in but loaded from the raw
// code image "Armlet.raw" into the data block, which may hold running code,
// and entered at its first byte every frame.
//
// The block, from its start: "Data.pak" (absent when empty), 0 to 3 bytes up
// to a 4-byte boundary, ArmletEnv (632), the image, 4 zero bytes, then the
// working memory (at least the armlet's heap).
#pragma once
#include <cstdint>

#include "host/host.h"

namespace host {

extern const HostProgram kRawArmletProgram;

// armlethost's host error table.
const char* RawHostErrorText(int32_t code);

// The data load (HostError 0, 1, 2, 11 or 12); on 0 `env` is ready.
int32_t LoadRawData(Host& host);
// One call of the image through CallImageEntry.
void CallRawArmlet(Host& host);
// Releases the block with VirtualFree.
void ReleaseVirtualBlock(Host& host);

// The call routine: calls the code at `entry` with `entry` itself as first
// argument and `env` as second, and hands back its result.
int32_t CallImageEntry(uintptr_t entry, ArmletEnv* env);

}  // namespace host
