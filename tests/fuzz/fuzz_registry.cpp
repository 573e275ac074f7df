// The registry file of the device folder, arbitrary bytes, read by the
// platform's registry calls and the host's install-folder step, then used
// to open the settings file as the host does. The install folder is always
// a terminated path within its buffer that leaves room for the
// longest file name.
#include <cstdint>
#include <string>

#include "host/host.h"
#include "platform/machine/device_folder.h"
#include "tests/fuzz/device_folder_fixture.h"

using namespace tessalo;

namespace {
host::HostProgram g_program{};
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::DeviceFolder folder;
  folder.Write("registry.txt", std::string(reinterpret_cast<const char*>(data), size));

  host::Host shell(folder.platform(), g_program);
  host::BuildInstallFolder(shell);
  const int32_t n = shell.installFolderLength;
  if (n < 1 || n > formats::kLongestFolderValue + 9) Fail("install folder length");
  if (shell.installFolder[0] == 0 || shell.installFolder[n] != 0) Fail("install folder text");
  for (int32_t i = 0; i < n; ++i)
    if (shell.installFolder[i] == 0) Fail("install folder cut short");

  ArmletEnv env{};
  shell.env = &env;
  host::LoadSettings(shell);
  platform::File f = host::OpenInstallFile(shell, u"Data.pak", "rb");
  if (f != nullptr) shell.platform.FileClose(f);
  if (shell.installFolder[n] != 0) Fail("install folder not cut back");

  // The reader's other questions.
  (void)platform::RegistryFile::HasKey(folder.root(), "HKEY_LOCAL_MACHINE\\Software");
  (void)platform::RegistryFile::DefaultValue(folder.root(), "hkey_local_machine/software/tessalo");
  (void)platform::RegistryFile::HasKey(folder.root(), "");
  return 0;
}
