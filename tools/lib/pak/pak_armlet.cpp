// Host-side harness around the armlet's archive reader.
#include "tools/lib/pak/pak_armlet.h"

#include <algorithm>

#include "resources/pak.h"
#include "runtime/armlet_env.h"
#include "tools/lib/pak/pak_writer.h"
#include "tools/lib/sandbox/armlet_sandbox.h"

using namespace tessalo;

PakArmletRead PakReadThroughArmlet(const std::vector<uint8_t>& archive, const std::string& name,
                                   int32_t heapBytes) {
  PakArmletRead result;
  heapBytes = std::clamp<int32_t>(heapBytes, 4096, int32_t(kPakLargestHeap)) & ~int32_t(7);
  result.heapBytes = heapBytes;

  // The armlet's globals are borrowed for this call and given back after.
  ArmletSandbox sandbox;
  if (sandbox.Start(archive, heapBytes) == 0) {
    result.heapMade = false;
    return result;
  }
  result.workBlockAccepted = sandbox.LendWorkBlock(kPakLentWorkBlock) != 0;
  ArmletEnv& env = sandbox.Env();
  env.statusSortz = 0;

  PakFile* file = PakOpen(name.c_str(), "rb");
  if (file != nullptr) {
    result.bytes.resize(file->size);
    result.ok = PakRead(result.bytes.data(), 1, static_cast<int32_t>(file->size), file) ==
                    static_cast<int32_t>(file->size) &&
                PakClose(file) == 0;
  }
  result.statusFiles = env.statusFiles;
  result.statusSortz = env.statusSortz;
  if (!result.ok && (result.statusFiles == kPakNoMemory || result.statusSortz == 1)) {
    // What the listing says the file takes: its bytes and its largest work
    // area beyond the lent block, with the heap's own headers.
    const PakListing listing = PakList(archive);
    for (const PakEntryInfo& e : listing.entries) {
      if (e.Path() != name) continue;
      uint64_t work = 0;
      for (const PakChunkInfo& c : e.chunks)
        if (c.workArea > kPakLentWorkBlock) work = std::max<uint64_t>(work, c.workArea);
      result.heapNeeded = uint64_t(e.size) + work + 4096;
    }
  }
  if (!result.ok) result.bytes.clear();
  return result;
}
