// armlethost: the host shell running the armlet from the raw image
// "Armlet.raw" of the install folder. An image carries no identity of its
// own: armlethost runs every image as the system's program, with the demo's
// window title, registry key, install folder and --run-demo menu.
#include "demo/identity.h"
#include "host/host_main.h"
#include "host/raw_armlet.h"
#include "host/window_icon.h"

int main(int argc, char** argv) {
  host::Identity identity;
  if (!host::ProgramIdentity(tessalo::kDemoIdentity, "armlethost", identity)) return 1;
  identity.name = "armlethost";
  return host::RunHostProgram(argc, argv, identity, host::kRawArmletProgram,
                              host::kWindowIconRgba, host::kWindowIconSize);
}
