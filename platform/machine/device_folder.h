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

// Opens `relative` (a path inside root, as ResolveDevicePath makes it,
// without the root) beneath root: symbolic links are followed only while
// they stay inside the folder (openat2 with RESOLVE_BENEATH where the kernel
// has it; elsewhere no link is followed at all, each component opened with
// O_NOFOLLOW). flags and mode as for open(2). Returns the descriptor, or -1
// with errno (EXDEV or ELOOP for a path that leads out of the folder).
int OpenBeneath(const std::string& root, const std::string& relative, int flags, int mode = 0);
// The stricter way OpenBeneath takes without openat2: no link followed.
int OpenWithoutLinks(const std::string& root, const std::string& relative, int flags, int mode = 0);

// May `relative` be written as a new file replacing what is there: its
// folder lies inside root, and the name is missing, a regular file, or a
// link that leads to one (or to nothing) inside root. A FIFO or device under
// the name, which a write would wait on or go through, is refused.
bool WritableBeneath(const std::string& root, const std::string& relative);

// The part of a host path from ResolveDevicePath below root ("" for root).
std::string RelativeToRoot(const std::string& root, const std::string& hostPath);

// The registry file of a device folder, read fresh on every open.
// A registry file that cannot be read (missing, not a regular file, a link
// out of the folder) reads as empty; ReadError tells the last two from a
// missing one.
struct RegistryFile {
  // "" when the registry file can be read or does not exist; else what
  // stops it: "ROOT/registry.txt is not a regular file: ..." or "cannot
  // read ROOT/registry.txt: REASON".
  static std::string ReadError(const std::string& root);
  // true when `key` or one of its subkeys is named in the file. Key names
  // compare without regard to ASCII case, as on the device.
  static bool HasKey(const std::string& root, const std::string& key);
  // The default value of `key`, if the file gives one.
  static std::optional<std::string> DefaultValue(const std::string& root, const std::string& key);
};

}  // namespace platform
