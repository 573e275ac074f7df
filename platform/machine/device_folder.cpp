// The device folder (device_folder.h): device paths mapped into one host
// folder, and its registry file. How a path is opened without leaving the
// folder is the machine's own (device_folder_open.cpp on POSIX systems).
// Platform layer: POSIX file calls and the standard library.
#include "platform/machine/device_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "platform/machine/wide_text.h"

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


std::string RelativeToRoot(const std::string& root, const std::string& hostPath) {
  if (hostPath.size() <= root.size()) return "";
  return hostPath.substr(root.size() + (hostPath[root.size()] == '/' ? 1 : 0));
}

namespace {

struct Line {
  std::string key;
  std::string value;
};

// The registry file's text; false with the reason when it exists and
// cannot be read. Opened without blocking, so that a FIFO or device under
// the name cannot hang the start, and read only when it is a regular file.
bool RegistryText(const std::string& root, std::string& text, std::string& error) {
  text.clear();
  const int fd = OpenBeneath(root, "registry.txt", O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    error = "cannot read " + root + "/registry.txt: " + std::strerror(errno);
    return false;
  }
  struct stat info;
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (!ok) error = root + "/registry.txt is not a regular file: no registry values are read";
  char buffer[4096];
  ssize_t n = 0;
  while (ok && (n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
  if (ok && n < 0) {
    error = "cannot read " + root + "/registry.txt: " + std::strerror(errno);
    ok = false;
  }
  ::close(fd);
  if (!ok) text.clear();
  return ok;
}

std::vector<Line> ReadRegistry(const std::string& root) {
  std::vector<Line> lines;
  std::string text, error;
  RegistryText(root, text, error);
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

std::string RegistryFile::ReadError(const std::string& root) {
  std::string text, error;
  return RegistryText(root, text, error) ? "" : error;
}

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
