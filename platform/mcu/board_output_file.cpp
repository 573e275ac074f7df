// Files the programs write (output_file.h), on the board: its files are the
// host's through semihosting (or a board's own store), which has names but
// no folder descriptors. A file is written under the temporary name
// ".NAME.XXXXXX" beside it and renamed over it only when every write
// succeeded, as on the desktop; writing into an open folder (OpenIn) goes
// by the folder's path, and sweeping a folder is not offered here.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/mcu/board.h"
#include "platform/files/output_file.h"

namespace platform {

namespace {

std::string FolderPrefix(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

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
  temporary_.clear();
  error_.clear();
  failed_ = false;
}

bool OutputFile::Open(const std::string& path) {
  Begin(path);
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) return Fail(std::strerror(EISDIR));
    stream_ = std::fopen(path.c_str(), "wb");
    return stream_ != nullptr || Fail(std::strerror(errno));
  }
  // Six letters from the clock, tried until one is free.
  const std::string stem = FolderPrefix(path) + "." + BaseOf(path) + ".";
  uint32_t seed = static_cast<uint32_t>(board::BoardNanoseconds());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temporary = stem;
    for (int i = 0; i < 6; ++i, seed = seed * 1103515245u + 12345u)
      temporary.push_back("abcdefghijklmnopqrstuvwxyz0123456789"[(seed >> 16) % 36]);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return Fail(std::strerror(errno));
    stream_ = ::fdopen(fd, "wb");
    if (stream_ == nullptr) {
      const int saved = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      return Fail(std::strerror(saved));
    }
    temporary_ = temporary;
    return true;
  }
  return Fail(std::strerror(EEXIST));
}

// No folder descriptors: the folder's files go by their paths.
bool OutputFile::OpenIn(const Folder& folder, const std::string& name, const std::string&) {
  return Open(folder.path + "/" + name);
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
  if (std::fclose(stream) != 0 && ok) ok = Fail(std::strerror(errno));
  if (temporary_.empty()) return ok;
  if (ok && std::rename(temporary_.c_str(), path_.c_str()) != 0) ok = Fail(std::strerror(errno));
  if (!ok) ::unlink(temporary_.c_str());
  temporary_.clear();
  return ok;
}

void OutputFile::Abandon() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
}

// A folder of the board's files cannot be listed: nothing to sweep.
int SweepTemporaries(const Folder&, const std::function<bool(const std::string&)>&) { return 0; }

bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string& error) {
  OutputFile file;
  if (!file.Open(path) || !file.Write(data, size) || !file.Commit()) {
    error = file.error();
    return false;
  }
  return true;
}

}  // namespace platform
