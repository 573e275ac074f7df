// The desktop paths of the device programs (desktop_paths.h). Platform
// layer: the standard library and the process's own location only.
#include "platform/desktop_paths.h"

#include <filesystem>

namespace platform {

std::string DefaultDeviceFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "device";
  return (exe.parent_path() / "device").string();
}

bool MakeFolders(const std::string& path, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) {
    error = "cannot make the folder " + path;
    return false;
  }
  return true;
}

}  // namespace platform
