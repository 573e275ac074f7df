// The launcher's desktop on this machine (desktop_services.h). Desktop
// program: the registry file of a device folder and posix_spawn; nothing of
// the device programs or the armlet.
#include "setup/desktop_services.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/machine/device_folder.h"

extern char** environ;

namespace setup {

namespace {

struct OpenKey {
  std::string path;
};

}  // namespace

long FolderDesktop::RegOpenKeyA(uint32_t root, const char* subKey, RegKey& key) {
  key = nullptr;
  if (root != HKEY_LOCAL_MACHINE || subKey == nullptr) return ERROR_FILE_NOT_FOUND;
  // Nothing is started all the same; but a registry that is there and
  // cannot be read is said, not taken for a missing key.
  const std::string unreadable = platform::RegistryFile::ReadError(root_);
  if (!unreadable.empty()) std::fprintf(stderr, "setuplauncher: %s\n", unreadable.c_str());
  const std::string path = std::string("HKEY_LOCAL_MACHINE\\") + subKey;
  if (!platform::RegistryFile::HasKey(root_, path)) return ERROR_FILE_NOT_FOUND;
  key = reinterpret_cast<RegKey>(new OpenKey{path});
  return ERROR_SUCCESS;
}

long FolderDesktop::RegQueryValueA(RegKey key, const char* subKey, char* buffer, long& bytes) {
  if (key == nullptr) return ERROR_FILE_NOT_FOUND;
  std::string path = reinterpret_cast<OpenKey*>(key)->path;
  if (subKey != nullptr && *subKey != 0) path += std::string("\\") + subKey;
  const auto value = platform::RegistryFile::DefaultValue(root_, path);
  if (!value) return ERROR_FILE_NOT_FOUND;
  const long need = static_cast<long>(value->size()) + 1;
  if (buffer == nullptr || bytes < need) {
    bytes = need;
    return ERROR_MORE_DATA;
  }
  std::memcpy(buffer, value->c_str(), static_cast<size_t>(need));
  bytes = need;
  return ERROR_SUCCESS;
}

uint32_t FolderDesktop::GetCurrentDirectoryA(uint32_t bytes, char* buffer) {
  std::vector<char> cwd(4096);
  while (getcwd(cwd.data(), cwd.size()) == nullptr) {
    if (errno != ERANGE || cwd.size() > (1u << 20)) return 0;
    cwd.resize(cwd.size() * 2);
  }
  std::string folder = cwd.data();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.size() + 1 > bytes) return static_cast<uint32_t>(folder.size() + 1);
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return static_cast<uint32_t>(folder.size());
}

uint32_t FolderDesktop::WinExec(const char* commandLine, uint32_t) {
  constexpr uint32_t kFileNotFound = 2, kStarted = 33;
  const std::vector<std::string> args = SplitCommandLine(commandLine);
  if (args.empty() || args[0].empty()) return kFileNotFound;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return kFileNotFound;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return kStarted;
}

long FolderDesktop::RegCloseKey(RegKey key) {
  delete reinterpret_cast<OpenKey*>(key);
  return ERROR_SUCCESS;
}

}  // namespace setup
