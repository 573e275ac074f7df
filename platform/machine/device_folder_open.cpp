// Opening a path of the device folder without leaving it (device_folder.h),
// on a POSIX system: openat2 with RESOLVE_BENEATH where the kernel has it,
// else folder by folder with no link followed. Platform layer: POSIX file
// calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif

#include <cerrno>
#include <string>

#include "platform/machine/device_folder.h"

namespace platform {

namespace {

// Opens each folder of `relative` in turn without following links, then the
// last component with O_NOFOLLOW: for kernels without openat2.
int OpenComponentWise(int rootFd, const std::string& relative, int flags, int mode) {
  int dir = ::dup(rootFd);
  if (dir < 0) return -1;
  size_t start = 0;
  for (;;) {
    const size_t slash = relative.find('/', start);
    if (slash == std::string::npos) break;
    const std::string part = relative.substr(start, slash - start);
    start = slash + 1;
    if (part.empty()) continue;
    const int next = ::openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int saved = errno;
    ::close(dir);
    if (next < 0) {
      errno = saved;
      return -1;
    }
    dir = next;
  }
  const std::string last = relative.substr(start);
  int fd = ::openat(dir, last.empty() ? "." : last.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  // O_PATH with O_NOFOLLOW opens a link itself; refuse it like every other
  // link, since where it leads cannot be checked here.
  struct stat info;
  if (fd >= 0 && (flags & O_PATH) != 0 && ::fstat(fd, &info) == 0 && S_ISLNK(info.st_mode)) {
    ::close(fd);
    fd = -1;
    errno = ELOOP;
  }
  const int saved = errno;
  ::close(dir);
  errno = saved;
  return fd;
}

}  // namespace

int OpenWithoutLinks(const std::string& root, const std::string& relative, int flags, int mode) {
  const int rootFd = ::open(root.empty() ? "." : root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) return -1;
  const int fd = OpenComponentWise(rootFd, relative.empty() ? "." : relative, flags, mode);
  const int saved = errno;
  ::close(rootFd);
  errno = saved;
  return fd;
}

int OpenBeneath(const std::string& root, const std::string& relative, int flags, int mode) {
  const int rootFd = ::open(root.empty() ? "." : root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) return -1;
  const std::string path = relative.empty() ? "." : relative;
#if defined(__linux__) && defined(SYS_openat2)
  struct open_how how = {};
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
  how.mode = (flags & (O_CREAT | O_TMPFILE)) ? static_cast<uint64_t>(mode) : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  int fd = static_cast<int>(::syscall(SYS_openat2, rootFd, path.c_str(), &how, sizeof how));
  if (fd < 0 && (errno == ENOSYS || errno == EPERM)) fd = OpenComponentWise(rootFd, path, flags, mode);
#else
  // No openat2 (the web build's file system): folder by folder.
  const int fd = OpenComponentWise(rootFd, path, flags, mode);
#endif
  const int saved = errno;
  ::close(rootFd);
  errno = saved;
  return fd;
}

bool WritableBeneath(const std::string& root, const std::string& relative) {
  const size_t slash = relative.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : relative.substr(0, slash);
  const int dir = OpenBeneath(root, folder, O_RDONLY | O_DIRECTORY);
  if (dir < 0) return false;
  ::close(dir);
  struct stat info;
  const std::string full = root + "/" + relative;
  if (::lstat(full.c_str(), &info) != 0) return errno == ENOENT;
  if (!S_ISLNK(info.st_mode)) return S_ISREG(info.st_mode);
  // A link: it is replaced, and only when it leads inside, to a regular
  // file or to nothing.
  const int target = OpenBeneath(root, relative, O_PATH);
  if (target < 0) return errno == ENOENT;
  const bool regular = ::fstat(target, &info) == 0 && S_ISREG(info.st_mode);
  ::close(target);
  return regular;
}

}  // namespace platform
