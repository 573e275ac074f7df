// setuplauncher: starts the desktop's application manager on the
// "setup.ini" of the current folder, so that the program is installed on the
// device. No window, no message: every failure is silent, and the entry
// routine returns 0 in every case.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace setup {

struct RegKeyTag;
using RegKey = RegKeyTag*;

constexpr uint32_t HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr uint32_t SW_SHOW = 5;
constexpr long ERROR_SUCCESS = 0;
constexpr long ERROR_FILE_NOT_FOUND = 2;
constexpr long ERROR_MORE_DATA = 234;

// The application manager's registry key (its default value is the
// manager's full path).
inline constexpr char kManagerKey[] =
    "software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\CEAppMgr.exe";
constexpr size_t kCommandBytes = 1024;  // the command buffer, terminator included
constexpr size_t kFolderBytes = 512;    // the current-folder buffer

// The desktop services the launcher uses, with the effects it relies on.
class DesktopServices {
 public:
  virtual ~DesktopServices() = default;
  // ERROR_SUCCESS and an open key when the key exists.
  virtual long RegOpenKeyA(uint32_t root, const char* subKey, RegKey& key) = 0;
  // The default value of `key` (subKey null) into `buffer`; `bytes` is the
  // buffer size in and the stored size (terminator included) out.
  // ERROR_MORE_DATA when it does not fit.
  virtual long RegQueryValueA(RegKey key, const char* subKey, char* buffer, long& bytes) = 0;
  // The current folder without a trailing separator; its length, or the
  // size needed (terminator included) when the buffer is too small, or 0.
  virtual uint32_t GetCurrentDirectoryA(uint32_t bytes, char* buffer) = 0;
  // Starts the program the command line names, with the rest of the line as
  // its arguments; more than 31 on success.
  virtual uint32_t WinExec(const char* commandLine, uint32_t show) = 0;
  virtual long RegCloseKey(RegKey key) = 0;
};

// The whole program. Returns 0.
int LauncherMain(DesktopServices& services);

// Appends ` "FOLDER\setup.ini"` to the manager path already in `command`.
// Refuses (false, `command` unchanged) when the result would not fit
// `commandBytes` with its terminator.
bool AppendSetupPath(char* command, size_t commandBytes, const char* folder);

// Splits a command line into arguments the way the desktop does: blanks
// separate outside double quotes; the program name ends at the next quote
// when it starts with one; after it, 2n backslashes before a quote give n
// and the quote opens or closes, 2n + 1 give n and a literal quote, and ""
// inside quotes is a literal quote; other backslashes are literal.
std::vector<std::string> SplitCommandLine(const std::string& line);

}  // namespace setup
