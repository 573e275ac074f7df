// An arbitrary archive image: every entry its directory names is opened,
// read whole, seeked about and closed, and a few names that are not there
// are asked for. A refused open must give one of the documented files
// status codes and keep no heap block; an open file must be the entry an
// independent reading of the directory finds, read back exactly its size
// (its very bytes when stored) and honour the seek rules.
#include <cstdint>
#include <string>
#include <vector>

#include "resources/pak.h"
#include "resources/sortz.h"
#include "runtime/heap.h"
#include "tests/fuzz/fuzz_support.h"

using namespace tessalo;

namespace {

bool DocumentedOpenStatus(int32_t s) {
  return s == kPakNoArchive || s == kPakNoMemory || s == kPakDecodeFailed || s == kPakBadCrc ||
         s == kPakDamaged || s == kPakTooManyOpen || s == kPakBadParameter || s == kPakNotFound;
}

void Exercise(fuzz::ArmletRuntime& runtime, const fuzz::ArchiveDirectory& directory,
              const std::string& path) {
  ArmletEnv& env = runtime.env();
  PakFile* f = PakOpen(path.c_str(), "rb");
  if (f == nullptr) {
    fuzz::Check(DocumentedOpenStatus(env.statusFiles), "undocumented open status");
    fuzz::Check(runtime.InUse() == 0, "refused open kept a heap block");
    return;
  }
  fuzz::Check(env.statusFiles == kPakOk, "open succeeded with a status");
  const uint32_t size = f->size;
  fuzz::Check(size <= 0x7FFFFFFF || f->data == nullptr, "size");
  std::vector<uint8_t> whole(size);
  whole.shrink_to_fit();
  if (size <= 0x7FFFFFFF) {
    fuzz::Check(PakRead(whole.data(), 1, int32_t(size), f) == int32_t(size), "read whole");
    fuzz::Check(PakTell(f) == int32_t(size), "position after the whole read");
  }
  // The entry an independent reading of the directory finds: same size,
  // and the same bytes when all its chunks are stored.
  const fuzz::ArchiveEntry* expected = fuzz::ExpectedEntry(directory, path);
  fuzz::Check(expected != nullptr, "opened a file the directory does not name");
  fuzz::Check(expected->size == size, "size differs from the entry's");
  if (expected->stored) fuzz::Check(expected->bytes == whole, "stored bytes differ");
  uint8_t byte = 0;
  fuzz::Check(PakRead(&byte, 1, 1, f) == 0, "read past the end");
  fuzz::Check(PakSeek(f, 0, 2) == 0 && PakTell(f) == int32_t(size), "seek to end");
  if (size > 0) {
    fuzz::Check(PakSeek(f, 1, 2) == 0 && PakTell(f) == int32_t(size - 1), "seek end - 1");
    fuzz::Check(PakRead(&byte, 1, 1, f) == 1 && byte == whole[size - 1], "last byte");
    fuzz::Check(PakSeek(f, 0, 0) == 0 && PakRead(&byte, 1, 1, f) == 1 && byte == whole[0],
                "first byte");
  }
  fuzz::Check(PakSeek(f, -1, 0) == 1 && PakSeek(f, 1, 2 + 1) == 1, "refused seeks");
  fuzz::Check(PakClose(f) == 0, "close");
  fuzz::Check(PakClose(f) == -1 && env.statusFiles == kPakBadHandle, "second close");
  fuzz::Check(runtime.InUse() == 0 && runtime.HeapSound(), "heap after close");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::ArmletRuntime runtime(2 << 20);
  runtime.Reset();
  runtime.UseArchive(data, size);
  // Alternate inputs borrow the back buffer, as on the device.
  if (size & 1) runtime.LendWorkBlock(307200);

  const fuzz::ArchiveDirectory directory = fuzz::ReadDirectory(data, size, 1u << 20);
  std::vector<std::string> paths;
  for (const fuzz::ArchiveEntry& e : directory.entries) {
    if (paths.size() < 32) paths.push_back(e.path);
  }
  const char* const kAbsent[] = {"absent", "Tga24/absent.tga", "/", "a\\", "\\a"};
  for (const char* name : kAbsent) paths.push_back(name);
  for (const std::string& p : paths) Exercise(runtime, directory, p);

  // Four files at once, then a fifth.
  if (!paths.empty()) {
    PakFile* open[4] = {};
    int opened = 0;
    for (int k = 0; k < 4; ++k) {
      open[k] = PakOpen(paths[0].c_str(), "rb");
      opened += open[k] != nullptr;
    }
    if (opened == 4) {
      fuzz::Check(PakOpen(paths[0].c_str(), "rb") == nullptr &&
                      runtime.env().statusFiles == kPakTooManyOpen,
                  "fifth open");
    }
    for (PakFile* f : open)
      if (f != nullptr) PakClose(f);
    fuzz::Check(runtime.InUse() == 0 && runtime.HeapSound(), "heap after four opens");
  }
  return 0;
}
