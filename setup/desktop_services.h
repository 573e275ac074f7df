// The launcher's desktop on this machine: the registry is the registry file
// of a device folder (DIR/registry.txt, key names without regard to letter
// case), the current folder is the process's, and a program is started
// directly, without a shell, from the command line split as the desktop
// splits it. The stand-in waits for the started program, so that when the
// launcher ends the manager has done its work.
#pragma once
#include <string>

#include "setup/launcher.h"

namespace setup {

class FolderDesktop : public DesktopServices {
 public:
  explicit FolderDesktop(std::string root) : root_(std::move(root)) {}

  long RegOpenKeyA(uint32_t root, const char* subKey, RegKey& key) override;
  long RegQueryValueA(RegKey key, const char* subKey, char* buffer, long& bytes) override;
  uint32_t GetCurrentDirectoryA(uint32_t bytes, char* buffer) override;
  uint32_t WinExec(const char* commandLine, uint32_t show) override;
  long RegCloseKey(RegKey key) override;

 private:
  std::string root_;
};

}  // namespace setup
