// The settings file "Tessalo.cfg" of arbitrary bytes through the host's own
// load and save. A file of at least a record's length gives its first
// record (dirty cleared), anything shorter the defaults; saving writes back
// exactly the record in use.
#include <cstdint>
#include <cstring>
#include <string>

#include "host/host.h"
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
  const std::string cfg = "Program Files/Tessalo/Tessalo.cfg";
  folder.Write(cfg, std::string(reinterpret_cast<const char*>(data), size));

  host::Host shell(folder.platform(), g_program);
  ArmletEnv env{};
  std::memset(&env.settings, 0xEE, sizeof env.settings);
  shell.env = &env;
  host::BuildInstallFolder(shell);
  host::LoadSettings(shell);

  Settings expected{};
  if (size >= sizeof(Settings)) {
    std::memcpy(&expected, data, sizeof expected);
    expected.dirty = 0;
  } else {
    host::WriteDefaultSettings(expected);
  }
  if (std::memcmp(&expected, &env.settings, sizeof expected) != 0) Fail("loaded settings");

  env.settings.dirty = 1;
  host::SaveSettings(shell);
  const std::string saved = folder.Read(cfg);
  if (saved.size() != sizeof(Settings) || std::memcmp(saved.data(), &expected, sizeof expected))
    Fail("saved settings");
  return 0;
}
