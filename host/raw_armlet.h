// armlethost's program: the armlet is not linked in but loaded from the raw
// code image "Armlet.raw" into the data block, which may hold running code,
// and entered at its first byte every frame.
//
// The block, from its start: "Data.pak" (absent when empty), padding (so that
// ArmletEnv is 4-byte aligned and the image after it starts on a 64-byte
// boundary), ArmletEnv (632), the image's code, 4 zero bytes, then the
// working memory (at least the armlet's heap). Size: pak + image file +
// 619,136 + 60. The file is read whole; its trailer (formats/raw_trailer.h) is
// checked and then lies in the working memory.
#pragma once
#include <cstdint>

#include "host/host.h"

namespace host {

// Start boundary of the image in the block; the image build refuses an
// image whose data needs more.
constexpr uint32_t kRawImageAlignment = 64;

// HostError of a file that is not the whole image its trailer describes.
constexpr int32_t kRawImageDamaged = 5;
// HostError of a whole image whose code is for another processor.
constexpr int32_t kRawImageForeign = 6;

extern const HostProgram kRawArmletProgram;

// armlethost's host error table.
const char* RawHostErrorText(int32_t code);

// The data load (HostError 0, 1, 2, 5, 6, 11 or 12); on 0 `env` is ready.
// Every refusal is also told on stderr with the file's path and the reason.
int32_t LoadRawData(Host& host);
// One call of the image through CallImageEntry, contained: a fault while
// the image runs, or a call not back within host.callLimitSeconds, ends the
// call with false and the report's text (the fault, and the code offset
// where it happened) in host.callFailure.
bool CallRawArmlet(Host& host);
// Releases the block with VirtualFree.
void ReleaseVirtualBlock(Host& host);

// The call routine: calls the code at `entry` with `entry` itself as first
// argument and `env` as second, and hands back its result.
int32_t CallImageEntry(uintptr_t entry, tessalo::ArmletEnv* env);

}  // namespace host
