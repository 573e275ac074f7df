// The backend choice of a build without the window backend (TESSALO_WINDOW
// off, as in the cross build for 32-bit ARM): every run is headless, and a
// run that did not ask for it says so, as it does when there is no display.
// Asking for the window explicitly fails with a note.
#include "platform/machine/machine_platform.h"
#include "platform/headless/headless_platform.h"

namespace platform {

std::unique_ptr<MachinePlatform> CreateMachinePlatform(const MachineConfig& config,
                                                       Backend backend, std::string& note) {
  note.clear();
  if (backend == Backend::kWindow) {
    note = "this build has no window backend";
    return nullptr;
  }
  if (backend == Backend::kAuto) note = "no window backend in this build, running headless";
  return std::make_unique<HeadlessPlatform>(config);
}

}  // namespace platform
