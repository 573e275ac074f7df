// The desktop paths of the device programs (desktop_paths.h). Platform
// layer: the standard library, the process's own location and the user's
// environment only.
#include "platform/machine/desktop_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/files/output_file.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

fs::path ExecutableFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string HomeFolder() {
  std::string home = Environment("HOME");
  if (home.empty()) {
    if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr)
      home = user->pw_dir;
  }
  return home.empty() ? "." : home;
}

bool ReadBytes(const fs::path& path, std::vector<char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

std::string InstalledDeviceData(const std::string& application) {
  const fs::path bin = ExecutableFolder();
  if (bin.empty()) return "";
  std::error_code ec;
  const fs::path data = bin.parent_path() / "share" / UserDeviceFolderName(application) / "device";
  if (!fs::is_directory(bin / "device", ec) && fs::is_directory(data, ec)) return data.string();
  return "";
}

std::string UserDeviceFolder(const std::string& application) {
  std::string base = Environment("XDG_DATA_HOME");
  // The XDG base-directory rules: a relative path is to be ignored.
  if (base.empty() || base[0] != '/') base = HomeFolder() + "/.local/share";
  return base + "/" + UserDeviceFolderName(application);
}

std::string DefaultDeviceFolder(const std::string& application) {
  if (!InstalledDeviceData(application).empty()) return UserDeviceFolder(application);
  const fs::path bin = ExecutableFolder();
  if (bin.empty()) return "device";
  return (bin / "device").string();
}

bool PrepareDeviceFolder(const std::string& root, std::string& error,
                         const std::string& application) {
  const std::string data = InstalledDeviceData(application);
  if (data.empty() || root != UserDeviceFolder(application)) return true;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const fs::path relative = fs::relative(it->path(), data, ec);
    const fs::path target = fs::path(root) / relative;
    std::vector<char> installed, present;
    if (!ReadBytes(it->path(), installed)) {
      error = "cannot read " + it->path().string() + ": " + std::strerror(errno);
      return false;
    }
    if (ReadBytes(target, present) && present == installed) continue;
    if (!MakeFolders(target.parent_path().string(), error) ||
        !WriteWholeFile(target.string(), installed.data(), installed.size(), error))
      return false;
  }
  if (ec) {
    error = "cannot read " + data + ": " + ec.message();
    return false;
  }
  return true;
}

std::string ScreenshotFolder(const std::string& application) {
  std::string pictures = Environment("XDG_PICTURES_DIR");
  const std::string home = HomeFolder();
  if (pictures.empty()) {
    // user-dirs.dirs: XDG_PICTURES_DIR="$HOME/Pictures", $HOME the only variable.
    std::string config = Environment("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/') config = home + "/.config";
    std::ifstream in(config + "/user-dirs.dirs");
    for (std::string line; std::getline(in, line);) {
      const std::string key = "XDG_PICTURES_DIR=\"";
      if (line.rfind(key, 0) != 0 || line.back() != '"') continue;
      pictures = line.substr(key.size(), line.size() - key.size() - 1);
      if (pictures.rfind("$HOME", 0) == 0) pictures = home + pictures.substr(5);
    }
  }
  if (pictures.empty() || pictures[0] != '/') pictures = home + "/Pictures";
  return pictures + "/" + application;
}

std::string FreeScreenshotPath(const std::string& folder, long long when,
                               const std::string& application) {
  const std::time_t time = static_cast<std::time_t>(when);
  std::tm local{};
  localtime_r(&time, &local);
  char clock[32];
  std::strftime(clock, sizeof clock, "-%Y-%m-%d-%H%M%S", &local);
  const std::string stamp = application + clock;
  std::string path = folder + "/" + stamp + ".png";
  std::error_code ec;
  for (int n = 2;; ++n) {
    const fs::file_type type = fs::symlink_status(path, ec).type();
    if (type == fs::file_type::not_found || type == fs::file_type::none) break;
    path = folder + "/" + stamp + "-" + std::to_string(n) + ".png";
  }
  return path;
}

bool MakeFolders(const std::string& path, std::string& error) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec || !fs::is_directory(path, ec)) {
    error = "cannot write " + path + ": " + (ec ? ec.message() : std::strerror(ENOTDIR));
    return false;
  }
  return true;
}

}  // namespace platform
