// Files written safely (output_file.h): a temporary name, flushed, synced and
// renamed into place, relative to the target's open folder. Platform layer:
// POSIX file calls and stdio.
#include "platform/files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

constexpr char kNameLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kRandomLetters = 6;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Six letters or digits for a temporary name; O_EXCL settles collisions.
std::string RandomLetters() {
  static uint64_t state = 0;
  if (state == 0) {
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    state = uint64_t(now) ^ (uint64_t(getpid()) << 17) ^ reinterpret_cast<uintptr_t>(&state);
    if (state == 0) state = 1;
  }
  std::string letters;
  for (size_t i = 0; i < kRandomLetters; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    letters.push_back(kNameLetters[state % (sizeof kNameLetters - 1)]);
  }
  return letters;
}

// The temporaries being written, for RemovePendingTemporaries: fixed slots
// (the folder's descriptor and the name in it), since a signal handler may
// read them at any moment (the flag is a lock-free atomic). A slot is
// complete before it is marked used, and unmarked before it changes.
constexpr int kPendingSlots = 64;
constexpr size_t kPendingName = 256;
struct PendingSlot {
  std::atomic<int> used{0};
  int folder = -1;
  char name[kPendingName] = {};
};
PendingSlot g_pending[kPendingSlots];

void AddPending(int folder, const std::string& name) {
  if (name.size() >= kPendingName) return;
  for (PendingSlot& slot : g_pending) {
    if (slot.used) continue;
    slot.folder = folder;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.used = 1;
    return;
  }
}

void RemovePending(int folder, const std::string& name) {
  for (PendingSlot& slot : g_pending)
    if (slot.used && slot.folder == folder && name == slot.name) slot.used = 0;
}

}  // namespace

void RemovePendingTemporaries() {
  for (PendingSlot& slot : g_pending)
    if (slot.used) RemoveNameIn(slot.folder, slot.name);
}

OutputFile::~OutputFile() { Abandon(); }

bool OutputFile::Fail(const std::string& reason) {
  if (!failed_) error_ = "cannot write " + path_ + ": " + reason;
  failed_ = true;
  return false;
}

void OutputFile::Begin(const std::string& path) {
  Abandon();
  path_ = path;
  name_.clear();
  error_.clear();
  failed_ = false;
}

bool OutputFile::Open(const std::string& path) {
  Begin(path);
  if (!OpenFolder(FolderOf(path), folder_)) return Fail(std::strerror(errno));
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    CloseFolder(folder_);
    if (S_ISDIR(info.st_mode)) return Fail(std::strerror(EISDIR));
    stream_ = std::fopen(path.c_str(), "wb");
    if (stream_ == nullptr) return Fail(std::strerror(errno));
    return true;
  }
  return StartTemporary(BaseOf(path));
}

bool OutputFile::OpenIn(const Folder& folder, const std::string& name, const std::string& path) {
  Begin(path);
  if (!DuplicateFolder(folder, folder_)) return Fail(std::strerror(errno));
  return StartTemporary(name);
}

bool OutputFile::StartTemporary(const std::string& name) {
  name_ = name;
  int fd = -1;
  std::string temporary;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = "." + name + "." + RandomLetters();
    // The mode an ordinary create gets (umask applied); never through a link.
    fd = CreateExclusiveIn(folder_, temporary, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int saved = errno;
    CloseFolder(folder_);
    return Fail(std::strerror(saved));
  }
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    const int saved = errno;
    ::close(fd);
    RemoveIn(folder_, temporary);
    CloseFolder(folder_);
    return Fail(std::strerror(saved));
  }
  temporary_ = temporary;
  AddPending(folder_.fd, temporary_);
  return true;
}

bool OutputFile::Write(const void* data, size_t size) {
  if (stream_ == nullptr) return Fail("not open");
  if (size == 0) return true;
  if (std::fwrite(data, 1, size, stream_) != size) return Fail(std::strerror(errno));
  return true;
}

bool OutputFile::Commit() {
  if (stream_ == nullptr) return failed_ ? false : Fail("not open");
  FILE* stream = stream_;
  stream_ = nullptr;
  bool ok = !failed_;
  if (std::ferror(stream)) ok = Fail("write error");
  if (std::fflush(stream) != 0) ok = Fail(std::strerror(errno));
  if (ok && !temporary_.empty() && ::fsync(::fileno(stream)) != 0) ok = Fail(std::strerror(errno));
  if (std::fclose(stream) != 0 && ok) ok = Fail(std::strerror(errno));
  if (temporary_.empty()) return ok;
  RemovePending(folder_.fd, temporary_);
  if (ok && RenameIn(folder_, temporary_, name_) != 0) ok = Fail(std::strerror(errno));
  if (!ok) {
    RemoveIn(folder_, temporary_);
  } else if (SyncFolder(folder_) != 0 && errno != EINVAL) {
    // The rename itself made durable; some file systems refuse to sync a
    // folder (EINVAL), and the rename has happened all the same.
    ok = Fail(std::strerror(errno));
  }
  temporary_.clear();
  CloseFolder(folder_);
  return ok;
}

void OutputFile::Abandon() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!temporary_.empty()) {
    RemovePending(folder_.fd, temporary_);
    RemoveIn(folder_, temporary_);
    temporary_.clear();
  }
  CloseFolder(folder_);
}

namespace {

bool WriteWhole(OutputFile& file, bool opened, const void* data, size_t size, std::string& error) {
  if (!opened || !file.Write(data, size) || !file.Commit()) {
    error = file.error();
    return false;
  }
  return true;
}

}  // namespace

bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string& error) {
  OutputFile file;
  return WriteWhole(file, file.Open(path), data, size, error);
}

bool WriteWholeFileIn(const Folder& folder, const std::string& name, const std::string& path,
                      const void* data, size_t size, std::string& error) {
  OutputFile file;
  return WriteWhole(file, file.OpenIn(folder, name, path), data, size, error);
}

std::string TemporaryTarget(const std::string& entry) {
  const size_t tail = kRandomLetters + 1;
  if (entry.size() < tail + 2 || entry[0] != '.' || entry[entry.size() - tail] != '.') return "";
  for (size_t i = entry.size() - kRandomLetters; i < entry.size(); ++i)
    if (std::strchr(kNameLetters, entry[i]) == nullptr || entry[i] == 0) return "";
  return entry.substr(1, entry.size() - tail - 1);
}

int SweepTemporaries(const Folder& folder, const std::function<bool(const std::string& target)>& ours) {
  int removed = 0;
  for (const std::string& name : NamesIn(folder)) {
    const std::string target = TemporaryTarget(name);
    struct stat info;
    if (!target.empty() && ours(target) && StatIn(folder, name, info) == 0 && S_ISREG(info.st_mode) &&
        RemoveIn(folder, name) == 0)
      ++removed;
  }
  return removed;
}

}  // namespace platform
