// setuplauncher's rule (launcher.h): the application manager started on
// "setup.ini". Desktop program: only the Desktop services it is given.
#include "setup/launcher.h"

#include <cstring>

namespace setup {

namespace {

constexpr char kSetupFile[] = "setup.ini";

// The command line must say what it was built to say: the manager's own
// words, then the setup file as exactly one more argument. A folder name
// with a double quote in it (possible on this desktop) would otherwise end
// the quoted path early and add arguments of its own choosing.
bool SaysWhatWasMeant(const char* manager, const char* command, const char* folder) {
  std::vector<std::string> expected = SplitCommandLine(manager);
  if (expected.empty()) return false;  // the setup file would become the program
  expected.push_back(std::string(folder) + "\\" + kSetupFile);
  return SplitCommandLine(command) == expected;
}

}  // namespace

bool AppendSetupPath(char* command, size_t commandBytes, const char* folder) {
  const size_t have = std::strlen(command);
  const size_t folderLength = std::strlen(folder);
  // space, quote, folder, backslash, "setup.ini", quote, terminator
  const size_t need = have + 2 + folderLength + 1 + (sizeof kSetupFile - 1) + 1 + 1;
  if (need > commandBytes) return false;
  char* p = command + have;
  *p++ = ' ';
  *p++ = '"';
  std::memcpy(p, folder, folderLength);
  p += folderLength;
  *p++ = '\\';
  std::memcpy(p, kSetupFile, sizeof kSetupFile - 1);
  p += sizeof kSetupFile - 1;
  *p++ = '"';
  *p = 0;
  return true;
}

int LauncherMain(DesktopServices& services) {
  RegKey key = nullptr;
  if (services.RegOpenKeyA(HKEY_LOCAL_MACHINE, kManagerKey, key) != ERROR_SUCCESS) return 0;
  char command[kCommandBytes] = {};
  long bytes = static_cast<long>(sizeof command);
  if (services.RegQueryValueA(key, nullptr, command, bytes) == ERROR_SUCCESS) {
    command[sizeof command - 1] = 0;
    char folder[kFolderBytes] = {};
    const uint32_t length = services.GetCurrentDirectoryA(sizeof folder, folder);
    char manager[kCommandBytes];
    std::memcpy(manager, command, sizeof command);
    if (length > 0 && length < sizeof folder && AppendSetupPath(command, sizeof command, folder) &&
        SaysWhatWasMeant(manager, command, folder)) {
      services.WinExec(command, SW_SHOW);
    }
  }
  services.RegCloseKey(key);
  return 0;
}

std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> args;
  size_t i = 0;
  const size_t n = line.size();
  const auto blank = [&](size_t k) { return line[k] == ' ' || line[k] == '\t'; };
  while (i < n && blank(i)) ++i;
  if (i == n) return args;
  // The program name: no escapes.
  std::string name;
  if (line[i] == '"') {
    ++i;
    while (i < n && line[i] != '"') name += line[i++];
    if (i < n) ++i;
  } else {
    while (i < n && !blank(i)) name += line[i++];
  }
  args.push_back(name);
  for (;;) {
    while (i < n && blank(i)) ++i;
    if (i == n) break;
    std::string arg;
    bool quoted = false;
    while (i < n && (quoted || !blank(i))) {
      if (line[i] == '\\') {
        size_t slashes = 0;
        while (i < n && line[i] == '\\') ++slashes, ++i;
        if (i < n && line[i] == '"') {
          arg.append(slashes / 2, '\\');
          if (slashes % 2 == 1) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(slashes, '\\');
        }
      } else if (line[i] == '"') {
        if (quoted && i + 1 < n && line[i + 1] == '"') {
          arg += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg += line[i++];
      }
    }
    args.push_back(arg);
  }
  return args;
}

}  // namespace setup
