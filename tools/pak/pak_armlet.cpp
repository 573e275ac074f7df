// Host-side harness around the armlet's archive reader.
#include "tools/pak/pak_armlet.h"

#include <algorithm>

#include "resources/pak.h"
#include "runtime/armlet_env.h"
#include "tools/pak/pak_writer.h"
#include "tools/sandbox/armlet_sandbox.h"

PakArmletRead PakReadThroughArmlet(const std::vector<uint8_t>& archive, const std::string& name) {
  PakArmletRead result;
  // Room for the largest file, a work area of the largest stream and the
  // heap's own headers.
  uint64_t largest = 0;
  const PakListing listing = PakList(archive);
  for (const PakEntryInfo& e : listing.entries) {
    largest = std::max<uint64_t>(largest, e.size);
    for (const PakChunkInfo& c : e.chunks) largest = std::max<uint64_t>(largest, c.workArea);
  }
  uint64_t heapSize = 2 * largest + 2 * kPakLentWorkBlock + 65536;
  heapSize = std::min<uint64_t>(heapSize & ~uint64_t(7), 0x7FFFFFF0);

  // The armlet's globals are borrowed for this call and given back after.
  ArmletSandbox sandbox;
  sandbox.Start(archive, static_cast<int32_t>(heapSize));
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
  if (!result.ok) result.bytes.clear();
  return result;
}
