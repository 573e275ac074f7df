// Files written safely (output_file.h): a temporary name, flushed, synced and
// renamed into place. Platform layer: POSIX file calls and stdio.
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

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

// Makes the rename itself durable. Some file systems refuse to sync a
// folder (EINVAL); the rename has happened all the same.
bool SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return ok;
}

}  // namespace

OutputFile::~OutputFile() { Abandon(); }

bool OutputFile::Fail(const std::string& reason) {
  if (!failed_) error_ = "cannot write " + path_ + ": " + reason;
  failed_ = true;
  return false;
}

bool OutputFile::Open(const std::string& path) {
  Abandon();
  path_ = path;
  temporary_.clear();
  error_.clear();
  failed_ = false;

  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) return Fail(std::strerror(EISDIR));
    stream_ = std::fopen(path.c_str(), "wb");
    if (stream_ == nullptr) return Fail(std::strerror(errno));
    return true;
  }

  std::string pattern = FolderOf(path) + "/." + BaseOf(path) + ".XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return Fail(std::strerror(errno));
  // mkstemp creates the file 0600; give it the mode an ordinary create gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    const int saved = errno;
    ::close(fd);
    ::unlink(pattern.c_str());
    return Fail(std::strerror(saved));
  }
  temporary_ = pattern;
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
  if (ok && std::rename(temporary_.c_str(), path_.c_str()) != 0) ok = Fail(std::strerror(errno));
  if (!ok) {
    ::unlink(temporary_.c_str());
  } else if (!SyncFolder(FolderOf(path_))) {
    ok = Fail(std::strerror(errno));
  }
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

bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string& error) {
  OutputFile file;
  if (!file.Open(path) || !file.Write(data, size) || !file.Commit()) {
    error = file.error();
    return false;
  }
  return true;
}

}  // namespace platform
