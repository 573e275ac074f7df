// What the fuzz targets share: a fresh armlet runtime for each input (its own
// ArmletEnv, the system heap over a buffer of the target's choosing, the
// Sortz state with or without a lent work block, the archive over an image)
// and archive images built in memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/armlet_env.h"
#include "tools/lib/sandbox/armlet_sandbox.h"

namespace fuzz {

// One runtime for one input, in an armlet sandbox. The heap memory is kept
// between inputs, so a target pays for it once; everything else starts
// afresh on Reset.
class ArmletRuntime {
 public:
  explicit ArmletRuntime(int32_t heapBytes);
  // Clears env, heap (without clearing its memory), the lent work block and
  // the archive.
  void Reset();
  // Installs the image as the archive (copied, so that reading past its end
  // is a fault the address sanitizer sees).
  void UseArchive(const uint8_t* data, size_t size);
  // Lends a work block of `bytes` to Sortz (0: none).
  void LendWorkBlock(uint32_t bytes);
  // Heap bytes still in use: a loader that failed must not leave any.
  int32_t InUse() const;
  // The heap has not found its chain damaged.
  bool HeapSound() const;
  tessalo::ArmletEnv& env() { return sandbox_.Env(); }

 private:
  ArmletSandbox sandbox_;
  int32_t heapBytes_;
};

// An archive of stored files, paths "Dir/Name" or "Name".
std::vector<uint8_t> StoredArchive(
    const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files);

// A 24-bit uncompressed TGA of the given size, filled with a pattern.
std::vector<uint8_t> PatternTga(int width, int height, uint8_t seed);

// The paths named in an archive image, as far as its directory parses
// (at most `limit`). Lenient: stops quietly at the first inconsistency.
std::vector<std::string> ArchivePaths(const uint8_t* data, size_t size, size_t limit);

// An independent reading of an archive image's directory, for checking the
// reader against: the entries up to the first damaged one.
struct ArchiveEntry {
  std::string path;     // "Dir/Name" or "/Name" as the reader is asked for it
  std::string name;     // the name bytes as stored
  uint32_t dir = 0;     // directory index
  uint32_t size = 0;
  bool stored = true;   // every chunk stored: `bytes` holds them all
  std::vector<uint8_t> bytes;
};
struct ArchiveDirectory {
  std::vector<std::string> dirs;
  std::vector<ArchiveEntry> entries;
};
ArchiveDirectory ReadDirectory(const uint8_t* data, size_t size, size_t limit);

// The entry the reader must open for `path`: the first whose folded name
// and directory match, as the reader looks them up; null when none does.
const ArchiveEntry* ExpectedEntry(const ArchiveDirectory& d, const std::string& path);

// Aborts with a message when a target's own check fails (libFuzzer records
// the input as a crash).
[[noreturn]] void Fail(const char* what);
inline void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

}  // namespace fuzz
