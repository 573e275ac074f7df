// appmgr (appmgr.h): "setup.ini" read and understood (the install itself:
// install.cpp). Host tool: the standard library; nothing of the armlet.
#include "setup/appmgr/appmgr.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <sstream>

#include "formats/registry_limits.h"

namespace appmgr {

namespace fs = std::filesystem;

namespace {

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
    if (c == '/' || c == '\\' || c == ':' || c == '=' || static_cast<unsigned char>(c) < 32)
      return false;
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
  // What is wrong with the file as a whole belongs to no line.
  const auto failWhole = [&](const std::string& why) {
    error = why;
    return false;
  };
  const auto isSize = [](const std::string& text) {
    return !text.empty() && text.size() <= 12 && text.find_first_not_of("0123456789") == std::string::npos;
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
      // The name becomes a registry key: "[Microsoft\...]" would make
      // another program's keys the package's own.
      if (!PlainName(setup.application))
        return fail("not a plain application name: " + setup.application);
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
      // NAME SIZE [SHA256]; the name may hold blanks.
      std::string rest = value, digest;
      size_t space = rest.rfind(' ');
      if (space != std::string::npos && rest.size() - space - 1 == 64 &&
          rest.find_first_not_of("0123456789abcdefABCDEF", space + 1) == std::string::npos) {
        digest = rest.substr(space + 1);
        for (char& c : digest) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        rest = Trim(rest.substr(0, space));
        space = rest.rfind(' ');
      }
      if (space == std::string::npos) return fail("file needs a name and a size");
      const std::string name = Trim(rest.substr(0, space)), size = rest.substr(space + 1);
      // NAME SIZE WORD, WORD no size: a SHA-256 that is not one.
      const size_t before = name.rfind(' ');
      if (digest.empty() && !isSize(size) && before != std::string::npos &&
          isSize(name.substr(before + 1))) {
        return fail("not a SHA-256 (64 hexadecimal digits): " + size);
      }
      if (!PlainName(name)) return fail("not a plain file name: " + name);
      if (!isSize(size)) return fail("not a size: " + size);
      for (const SetupFile& f : setup.files)
        if (f.name == name) return fail("file listed twice: " + name);
      setup.files.push_back({name, std::stoull(size), digest});
    } else if (key == "registry") {
      const size_t at = value.find('=');
      if (at == std::string::npos) return fail("registry needs KEY=VALUE");
      // A package sets only its own keys: it must not, say, name another
      // program as the application manager.
      const std::string k = value.substr(0, at);
      const std::string own = std::string(kRegistryRoot) + "Software\\" + setup.application;
      if (!SameKey(k, own) && !(StartsWithNoCase(k, own + "\\") && k.size() > own.size() + 1))
        return fail("registry key outside " + own + ": " + k);
      const std::string v = value.substr(at + 1);
      // The program appends its own folder name to the value: the longer
      // the name, the shorter the value it can start from.
      const int longest = formats::LongestFolderValue(int(setup.application.size()));
      if (SameKey(k, own) && (longest < 0 || v.size() > size_t(longest)))
        return fail("registry value of " + std::to_string(v.size()) + " characters; the program reads at most " +
                    std::to_string(longest < 0 ? 0 : longest));
      setup.registry.push_back({k, v});
    } else {
      return fail("unknown setting: " + key);
    }
  }
  if (!haveName) return failWhole("no application name ([Name])");
  if (!haveFolder) return failWhole("no folder");
  if (setup.files.empty()) return failWhole("no files");
  // The program finds its files in the folder its own key names, followed
  // by the application's name: that must be the folder installed into.
  const std::string own = std::string(kRegistryRoot) + "Software\\" + setup.application;
  for (const RegistryEntry& e : setup.registry) {
    if (!SameKey(e.key, own)) continue;
    std::string above = e.value;
    while (!above.empty() && above.back() == '\\') above.pop_back();
    if (!SameKey(above + "\\" + setup.application, setup.folder))
      return failWhole("the registry value " + e.value + " does not lead to the folder " + setup.folder);
  }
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

}  // namespace appmgr
