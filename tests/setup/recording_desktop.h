// A test double of the launcher's desktop: registry and current folder as
// arranged, every call recorded in order, the started command kept.
#pragma once
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "setup/launcher.h"

namespace setup_test {

class RecordingDesktop : public setup::DesktopServices {
 public:
  bool keyPresent = true;
  std::optional<std::string> value = std::string("C:\\Program Files\\AppMgr\\CEAppMgr.exe");
  std::string folder = "C:\\Dist";
  bool folderFails = false;
  uint32_t execResult = 33;

  std::vector<std::string> log;
  std::vector<std::string> started;  // command lines given to WinExec
  uint32_t showFlag = 0;
  std::string openedKey;
  uint32_t openedRoot = 0;
  long queryBufferSize = 0;
  uint32_t folderBufferSize = 0;

  long RegOpenKeyA(uint32_t root, const char* subKey, setup::RegKey& key) override {
    log.push_back("RegOpenKeyA");
    openedRoot = root;
    openedKey = subKey;
    key = keyPresent ? reinterpret_cast<setup::RegKey>(&log) : nullptr;
    return keyPresent ? setup::ERROR_SUCCESS : setup::ERROR_FILE_NOT_FOUND;
  }
  long RegQueryValueA(setup::RegKey, const char* subKey, char* buffer, long& bytes) override {
    log.push_back(subKey == nullptr ? "RegQueryValueA default" : "RegQueryValueA sub-key");
    queryBufferSize = bytes;
    if (!value) return setup::ERROR_FILE_NOT_FOUND;
    const long need = static_cast<long>(value->size()) + 1;
    if (need > bytes) {
      bytes = need;
      return setup::ERROR_MORE_DATA;
    }
    std::memcpy(buffer, value->c_str(), static_cast<size_t>(need));
    bytes = need;
    return setup::ERROR_SUCCESS;
  }
  uint32_t GetCurrentDirectoryA(uint32_t bytes, char* buffer) override {
    log.push_back("GetCurrentDirectoryA");
    folderBufferSize = bytes;
    if (folderFails) return 0;
    if (folder.size() + 1 > bytes) return static_cast<uint32_t>(folder.size() + 1);
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return static_cast<uint32_t>(folder.size());
  }
  uint32_t WinExec(const char* commandLine, uint32_t show) override {
    log.push_back("WinExec");
    started.push_back(commandLine);
    showFlag = show;
    return execResult;
  }
  long RegCloseKey(setup::RegKey) override {
    log.push_back("RegCloseKey");
    return setup::ERROR_SUCCESS;
  }
};

}  // namespace setup_test
