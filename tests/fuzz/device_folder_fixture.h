// A device folder of its own for a host-side fuzz target: a temporary
// directory (removed at exit) with the registry entry of an installed
// program, and the headless platform over it.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"

namespace fuzz {

class DeviceFolder {
 public:
  DeviceFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessalo-fuzz-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (mkdtemp(name.data()) == nullptr) std::abort();
    root_ = name.data();
    std::filesystem::create_directories(root_ + "/Program Files/Tessalo");
    Write("registry.txt", "HKEY_LOCAL_MACHINE\\Software\\Tessalo=\\Program Files\n");
    platform::MachineConfig config;
    config.root = root_;
    platform_ = std::make_unique<platform::HeadlessPlatform>(config);
  }
  ~DeviceFolder() {
    platform_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  void Write(const std::string& relative, const std::string& bytes) {
    std::ofstream out(root_ + "/" + relative, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(root_ + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::string& root() const { return root_; }
  platform::Platform& platform() { return *platform_; }

 private:
  std::string root_;
  std::unique_ptr<platform::HeadlessPlatform> platform_;
};

}  // namespace fuzz
