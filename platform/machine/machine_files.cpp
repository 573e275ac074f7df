// The machine's registry, files and memory: the registry file and
// device paths of the device folder (never leaving it; files written whole
// under a temporary name), and memory placed below 4 GiB.
#include "platform/machine/machine_platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/machine/device_folder.h"
#include "platform/files/folder.h"
#include "platform/machine/low_memory.h"
#include "platform/machine/wide_text.h"

namespace platform {

namespace {

FILE* AsFile(File f) { return reinterpret_cast<FILE*>(f); }

}  // namespace

// ---- Registry ----

namespace {
struct OpenKey {
  std::string path;
};
}  // namespace

long MachinePlatform::RegOpenKeyEx(uint32_t root, const char16_t* subKey, RegKey& key) {
  constexpr long kNotFound = ERROR_FILE_NOT_FOUND;
  key = nullptr;
  if (root != HKEY_LOCAL_MACHINE || subKey == nullptr) return kNotFound;
  const std::string unreadable = RegistryFile::ReadError(config_.root);
  if (!unreadable.empty()) {
    std::fprintf(stderr, "%s: %s\n", config_.programName.c_str(), unreadable.c_str());
    return ERROR_ACCESS_DENIED;
  }
  const std::string path = "HKEY_LOCAL_MACHINE\\" + WideToUtf8(subKey);
  if (!RegistryFile::HasKey(config_.root, path)) return kNotFound;
  key = reinterpret_cast<RegKey>(new OpenKey{path});
  return 0;
}

long MachinePlatform::RegQueryValueEx(RegKey key, const char16_t* name, char16_t* buffer,
                                      uint32_t& bytes) {
  constexpr long kNotFound = 2, kInvalidHandle = 6, kMoreData = 234;
  if (key == nullptr) return kInvalidHandle;
  if (name != nullptr && name[0] != 0) return kNotFound;  // only default values are kept
  const auto value =
      RegistryFile::DefaultValue(config_.root, reinterpret_cast<OpenKey*>(key)->path);
  if (!value) return kNotFound;
  const std::u16string wide = Utf8ToWide(*value);
  const uint32_t needed = static_cast<uint32_t>((wide.size() + 1) * 2);
  if (buffer == nullptr || bytes < needed) {
    bytes = needed;
    return kMoreData;
  }
  std::memcpy(buffer, wide.c_str(), needed);
  bytes = needed;
  return 0;
}

long MachinePlatform::RegCloseKey(RegKey key) {
  if (key == nullptr) return 6;
  delete reinterpret_cast<OpenKey*>(key);
  return 0;
}

// ---- Files ----

namespace {

// The folder part and the name of a path relative to the device folder.
std::pair<std::string, std::string> SplitRelative(const std::string& relative) {
  const size_t slash = relative.find_last_of('/');
  if (slash == std::string::npos) return {"", relative};
  return {relative.substr(0, slash), relative.substr(slash + 1)};
}

}  // namespace

void MachinePlatform::SweepStaleTemporaries(const std::string& relative) {
  // Only while this program holds the device folder: no other run of ours
  // can be writing them then.
  if (lock_.fd < 0) return;
  const auto [folderPart, name] = SplitRelative(relative);
  Folder folder;
  if (!OpenFolderBeneath(config_.root, folderPart, folder)) return;
  SweepTemporaries(folder, [&name = name](const std::string& target) { return target == name; });
  CloseFolder(folder);
}

File MachinePlatform::FileOpen(const char16_t* path, const char* mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  const auto hostPath = ResolveDevicePath(config_.root, path);
  if (!hostPath) return nullptr;
  // Paths stay inside the device folder, links included.
  const std::string relative = RelativeToRoot(config_.root, *hostPath);
  const char* program = config_.programName.c_str();
  if (std::strchr(mode, 'w') != nullptr) {
    // Written whole under a temporary name and renamed into place at close,
    // both relative to the folder opened beneath the root: a folder swapped
    // for a link after the check cannot take the write out of the device
    // folder.
    if (!WritableBeneath(config_.root, relative)) {
      std::fprintf(stderr, "%s: cannot write %s: not a regular file inside the device folder\n",
                   program, hostPath->c_str());
      return nullptr;
    }
    // A file that was there and could not be read is not replaced.
    if (unreadable_.count(*hostPath) != 0) {
      std::fprintf(stderr, "%s: not written: %s could not be read, and is kept as it is\n", program,
                   hostPath->c_str());
      return nullptr;
    }
    const auto [folderPart, name] = SplitRelative(relative);
    Folder folder;
    if (!OpenFolderBeneath(config_.root, folderPart, folder)) {
      std::fprintf(stderr, "%s: cannot write %s: %s\n", program, hostPath->c_str(), std::strerror(errno));
      return nullptr;
    }
    auto out = std::make_unique<OutputFile>();
    const bool opened = out->OpenIn(folder, name, *hostPath);
    CloseFolder(folder);
    if (!opened) {
      std::fprintf(stderr, "%s: %s\n", program, out->error().c_str());
      return nullptr;
    }
    FILE* stream = out->stream();
    writing_[stream] = std::move(out);
    return reinterpret_cast<File>(stream);
  }
  if (std::strchr(mode, 'r') == nullptr || std::strchr(mode, '+') != nullptr) return nullptr;
  SweepStaleTemporaries(relative);
  // A missing file is the device's ordinary "not there"; any other reason is
  // said, and the file is kept from being replaced later in the run.
  const int fd = OpenBeneath(config_.root, relative, O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    if (errno != ENOENT) {
      std::fprintf(stderr, "%s: cannot read %s: %s\n", program, hostPath->c_str(), std::strerror(errno));
      unreadable_.insert(*hostPath);
    }
    return nullptr;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fprintf(stderr, "%s: cannot read %s: not a regular file\n", program, hostPath->c_str());
    unreadable_.insert(*hostPath);
    close(fd);
    return nullptr;
  }
  FILE* stream = fdopen(fd, "rb");
  if (stream == nullptr) close(fd);
  return reinterpret_cast<File>(stream);
}

int MachinePlatform::FileSeek(File file, long offset, int whence) {
  return std::fseek(AsFile(file), offset, whence);
}
long MachinePlatform::FileTell(File file) { return std::ftell(AsFile(file)); }
size_t MachinePlatform::FileRead(void* buffer, size_t size, size_t count, File file) {
  return std::fread(buffer, size, count, AsFile(file));
}
size_t MachinePlatform::FileWrite(const void* buffer, size_t size, size_t count, File file) {
  return std::fwrite(buffer, size, count, AsFile(file));
}
int MachinePlatform::FileClose(File file) {
  const auto written = writing_.find(AsFile(file));
  if (written == writing_.end()) return std::fclose(AsFile(file));
  std::unique_ptr<OutputFile> out = std::move(written->second);
  writing_.erase(written);
  if (out->Commit()) return 0;
  std::fprintf(stderr, "%s: %s\n", config_.programName.c_str(), out->error().c_str());
  return EOF;
}

// ---- Memory ----

void* MachinePlatform::Malloc(size_t size) {
  void* p = AllocateLow(size, false);
  if (p == nullptr)
    std::fprintf(stderr, "%s: cannot place %zu bytes below 4 GiB\n", config_.programName.c_str(),
                 size);
  return p;
}
void MachinePlatform::Free(void* block) {
  if (block != nullptr) FreeLow(block);
}
void* MachinePlatform::VirtualAlloc(size_t size) {
  void* p = AllocateLow(size, true);
  if (p == nullptr)
    std::fprintf(stderr, "%s: cannot place %zu executable bytes below 4 GiB\n",
                 config_.programName.c_str(), size);
  return p;
}
int MachinePlatform::VirtualFree(void* block) { return FreeLow(block) ? 1 : 0; }

}  // namespace platform
