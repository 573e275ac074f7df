#include "tools/appmgr/appmgr.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "platform/device_folder.h"
#include "platform/wide_text.h"

namespace appmgr {

namespace fs = std::filesystem;

namespace {

constexpr char kTemporarySuffix[] = ".appmgr-new";
constexpr char kRegistryRoot[] = "HKEY_LOCAL_MACHINE\\";

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

bool PlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32) return false;
  return true;
}

// A device folder below the root: "\A\B", every part a plain name, so the
// install can never land on the root's own files (the registry file).
bool InstallFolder(const std::string& path) {
  if (path.size() < 2 || path[0] != '\\') return false;
  size_t start = 1;
  for (;;) {
    const size_t end = path.find('\\', start);
    if (!PlainName(path.substr(start, end == std::string::npos ? std::string::npos : end - start)))
      return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (fold(s[i]) != fold(prefix[i])) return false;
  }
  return true;
}

bool SameKey(const std::string& a, const std::string& b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

bool ReadWhole(const fs::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteWhole(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

// The registry file with `entries` set: a line with the same key (letter
// case aside) is replaced in place, others are appended; all other lines
// stay as they were.
std::string UpdatedRegistry(const std::string& old, const std::vector<RegistryEntry>& entries) {
  std::vector<std::string> lines;
  std::istringstream in(old);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  for (const RegistryEntry& e : entries) {
    bool replaced = false;
    for (std::string& line : lines) {
      std::string bare = line;
      if (!bare.empty() && bare.back() == '\r') bare.pop_back();
      const size_t eq = bare.find('=');
      if (eq != std::string::npos && bare[0] != '#' && SameKey(bare.substr(0, eq), e.key)) {
        line = e.key + "=" + e.value;
        replaced = true;
      }
    }
    if (!replaced) lines.push_back(e.key + "=" + e.value);
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace

bool ParseSetup(const std::string& text, Setup& setup, std::string& error) {
  setup = Setup{};
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  bool haveName = false, haveFolder = false;
  const auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, raw)) {
    ++number;
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']' || line.size() < 3) return fail("malformed application name");
      if (haveName) return fail("a second application name");
      setup.application = Trim(line.substr(1, line.size() - 2));
      haveName = !setup.application.empty();
      if (!haveName) return fail("empty application name");
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return fail("not a setting: " + line);
    const std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    if (!haveName) return fail("setting before the application name");
    if (key == "folder") {
      if (haveFolder) return fail("a second folder");
      if (!InstallFolder(value)) return fail("the folder must be a device path like \\Program Files\\Name");
      setup.folder = value;
      haveFolder = true;
    } else if (key == "file") {
      const size_t space = value.rfind(' ');
      if (space == std::string::npos) return fail("file needs a name and a size");
      const std::string name = Trim(value.substr(0, space)), size = value.substr(space + 1);
      if (!PlainName(name)) return fail("not a plain file name: " + name);
      if (size.empty() || size.size() > 12 || size.find_first_not_of("0123456789") != std::string::npos)
        return fail("not a size: " + size);
      for (const SetupFile& f : setup.files)
        if (f.name == name) return fail("file listed twice: " + name);
      setup.files.push_back({name, std::stoull(size)});
    } else if (key == "registry") {
      const size_t at = value.find('=');
      if (at == std::string::npos) return fail("registry needs KEY=VALUE");
      // A package sets only its own keys: it must not, say, name another
      // program as the application manager.
      const std::string k = value.substr(0, at);
      const std::string own = std::string(kRegistryRoot) + "Software\\" + setup.application;
      if (!SameKey(k, own) && !(StartsWithNoCase(k, own + "\\") && k.size() > own.size() + 1))
        return fail("registry key outside " + own + ": " + k);
      setup.registry.push_back({k, value.substr(at + 1)});
    } else {
      return fail("unknown setting: " + key);
    }
  }
  number = 0;
  if (!haveName) return fail("no application name ([Name])");
  if (!haveFolder) return fail("no folder");
  if (setup.files.empty()) return fail("no files");
  return true;
}

fs::path SetupPathFromArgument(const std::string& argument) {
  std::error_code ec;
  if (fs::exists(argument, ec)) return argument;
  std::string path = argument;
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

bool Install(const fs::path& setupPath, const fs::path& root, std::string& report,
             std::string& error) {
  // 1. Everything is checked before anything is touched.
  std::string text;
  if (!ReadWhole(setupPath, text)) {
    error = setupPath.string() + ": cannot read the file";
    return false;
  }
  Setup setup;
  std::string why;
  if (!ParseSetup(text, setup, why)) {
    error = setupPath.string() + ": " + why;
    return false;
  }
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    error = root.string() + ": no such device folder";
    return false;
  }
  const fs::path source = setupPath.parent_path().empty() ? fs::path(".") : setupPath.parent_path();
  for (const SetupFile& f : setup.files) {
    const fs::path from = source / f.name;
    const uintmax_t size = fs::file_size(from, ec);
    if (ec) {
      error = from.string() + ": listed in setup.ini but missing";
      return false;
    }
    if (size != f.size) {
      error = from.string() + ": " + std::to_string(size) + " bytes, setup.ini lists " +
              std::to_string(f.size) + " (damaged distribution)";
      return false;
    }
  }
  const std::u16string devicePath = platform::Utf8ToWide(setup.folder);
  const auto folder = platform::ResolveDevicePath(root.string(), devicePath.c_str());
  if (!folder) {
    error = setupPath.string() + ": the folder " + setup.folder + " leaves the device folder";
    return false;
  }
  const fs::path target = *folder;
  std::string oldRegistry;
  const fs::path registry = root / "registry.txt";
  if (fs::exists(registry, ec) && !ReadWhole(registry, oldRegistry)) {
    error = registry.string() + ": cannot read the registry file";
    return false;
  }

  // 2. Copies under temporary names; any failure removes them again.
  // The outermost folder this install creates, removed again on failure.
  fs::path created;
  for (fs::path p = target; !fs::exists(p, ec) && p.has_relative_path() && p != p.parent_path();
       p = p.parent_path())
    created = p;
  std::vector<fs::path> staged;
  const auto undo = [&](const std::string& why) {
    for (const fs::path& p : staged) fs::remove(p, ec);
    if (!created.empty()) fs::remove_all(created, ec);
    error = why + "; nothing installed";
    return false;
  };
  fs::create_directories(target, ec);
  if (ec || !fs::is_directory(target, ec)) return undo(target.string() + ": cannot create the folder");
  for (const SetupFile& f : setup.files) {
    const fs::path temporary = target / (f.name + kTemporarySuffix);
    staged.push_back(temporary);
    std::string bytes;
    if (!ReadWhole(source / f.name, bytes) || bytes.size() != f.size)
      return undo((source / f.name).string() + ": cannot read the file");
    if (!WriteWhole(temporary, bytes)) return undo(temporary.string() + ": cannot write");
  }
  const fs::path registryTemporary = root / (std::string("registry.txt") + kTemporarySuffix);
  if (!setup.registry.empty()) {
    staged.push_back(registryTemporary);
    if (!WriteWhole(registryTemporary, UpdatedRegistry(oldRegistry, setup.registry)))
      return undo(registryTemporary.string() + ": cannot write");
  }

  // 3. Into place: each rename replaces one file whole.
  for (const SetupFile& f : setup.files) {
    fs::rename(target / (f.name + kTemporarySuffix), target / f.name, ec);
    if (ec) return undo((target / f.name).string() + ": cannot replace the file");
  }
  if (!setup.registry.empty()) {
    fs::rename(registryTemporary, registry, ec);
    if (ec) return undo(registry.string() + ": cannot replace the registry file");
  }
  report = "installed " + setup.application + " into " + target.string() + " (" +
           std::to_string(setup.files.size()) + " files, " +
           std::to_string(setup.registry.size()) + " registry values)";
  return true;
}

}  // namespace appmgr
