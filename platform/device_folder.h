// The handheld's file system and registry, kept in one folder of the host
// machine (the device folder). A device path "\A\B.c" is DIR/A/B.c; both
// backslash and slash separate; ".." is refused, so no path leaves DIR. The
// registry is DIR/registry.txt, one "KEY=VALUE" line per default value, e.g.
// "HKEY_LOCAL_MACHINE\Software\Tessalo=\Program Files".
#pragma once
#include <optional>
#include <string>

namespace platform {

// The host path of a device path, or nullopt when it would leave the folder.
std::optional<std::string> ResolveDevicePath(const std::string& root, const char16_t* path);

// The registry file of a device folder, read fresh on every open.
struct RegistryFile {
  // true when `key` or one of its subkeys is named in the file. Key names
  // compare without regard to ASCII case, as on the device.
  static bool HasKey(const std::string& root, const std::string& key);
  // The default value of `key`, if the file gives one.
  static std::optional<std::string> DefaultValue(const std::string& root, const std::string& key);
};

}  // namespace platform
