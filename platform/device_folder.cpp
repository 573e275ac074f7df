// The device folder (device_folder.h): device paths mapped into one host
// folder and never out of it, and its registry file. Platform layer: POSIX
// file calls and the standard library.
#include "platform/device_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif

#include <cerrno>
#include <cstdio>
#include <sstream>
#include <vector>

#include "platform/wide_text.h"

namespace platform {

std::optional<std::string> ResolveDevicePath(const std::string& root, const char16_t* path) {
  const std::string text = WideToUtf8(path);
  std::string out = root;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\\/", start);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::nullopt;
    if (!out.empty() && out.back() != '/') out.push_back('/');
    out += part;
  }
  return out;
}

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

std::string RelativeToRoot(const std::string& root, const std::string& hostPath) {
  if (hostPath.size() <= root.size()) return "";
  return hostPath.substr(root.size() + (hostPath[root.size()] == '/' ? 1 : 0));
}

namespace {

struct Line {
  std::string key;
  std::string value;
};

std::vector<Line> ReadRegistry(const std::string& root) {
  std::vector<Line> lines;
  // Opened without blocking, so that a FIFO or device under the name cannot
  // hang the start, and read only when it is a regular file.
  const int fd = OpenBeneath(root, "registry.txt", O_RDONLY | O_NONBLOCK);
  if (fd < 0) return lines;
  struct stat info;
  std::string text;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  } else {
    std::fprintf(stderr, "%s/registry.txt is not a regular file: no registry values are read\n",
                 root.c_str());
  }
  ::close(fd);
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    lines.push_back({line.substr(0, eq), line.substr(eq + 1)});
  }
  return lines;
}

char Fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : (c == '/' ? '\\' : c); }

bool SameKey(const std::string& a, const std::string& b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

}  // namespace

bool RegistryFile::HasKey(const std::string& root, const std::string& key) {
  for (const Line& line : ReadRegistry(root)) {
    if (line.key.size() == key.size() && SameKey(line.key, key, key.size())) return true;
    if (line.key.size() > key.size() && line.key[key.size()] == '\\' &&
        SameKey(line.key, key, key.size()))
      return true;
  }
  return false;
}

std::optional<std::string> RegistryFile::DefaultValue(const std::string& root,
                                                      const std::string& key) {
  for (const Line& line : ReadRegistry(root))
    if (line.key.size() == key.size() && SameKey(line.key, key, key.size())) return line.value;
  return std::nullopt;
}

}  // namespace platform
