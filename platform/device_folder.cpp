#include "platform/device_folder.h"

#include <fstream>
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

struct Line {
  std::string key;
  std::string value;
};

std::vector<Line> ReadRegistry(const std::string& root) {
  std::vector<Line> lines;
  std::ifstream in(root + "/registry.txt", std::ios::binary);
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
