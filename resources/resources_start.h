/// @file
/// Start-up of the resources floor on the armlet's first call, after the
/// runtime's: the in-memory archive and its decompressor.
#pragma once
#include <cstdint>

#include "runtime/armlet_env.h"

namespace tessalo {

/// The start-up an armlet's entry makes on its first call (while
/// env->firstCall is non-zero), before anything else: keeps env as g_env,
/// clears firstCall, lastKey and the key state, brings up the heap over
/// workMemory (kArmletHeapSize bytes) and the archive over pakData. Returns
/// 1; 0 when the heap cannot start, with statusArmlet kStatusStdlibFailed
/// ("failed to init stdlib"), and the entry should then return at once. A
/// host stops an armlet whose first call leaves firstCall set with a report
/// (kStatusNotStarted) instead of running it without a heap or g_env.
int ArmletStart(ArmletEnv* env);

/// Sets up the system archive over pakData (no archive when it is null or
/// pakLength is not positive), tied to the system decoder state, and takes
/// back any work block lent to the decoder before.
void ResourcesStart(const void* pakData, int32_t pakLength);

}  // namespace tessalo
