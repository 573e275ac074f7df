// armlethost: the host shell running the armlet from the raw image
// "Armlet.raw" of the install folder.
#include "host/host_main.h"
#include "host/window_icon.h"
#include "host/raw_armlet.h"

int main(int argc, char** argv) {
  return host::RunHostProgram(argc, argv, "armlethost", host::kRawArmletProgram,
                              host::kWindowIconRgba, host::kWindowIconSize);
}
