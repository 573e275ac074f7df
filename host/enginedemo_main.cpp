// enginedemo: the host shell with the armlet linked in, under the demo's
// own identity (its window title, registry key, install folder and menu).
#include "host/host_main.h"
#include "host/window_icon.h"
#include "host/linked_armlet.h"

int main(int argc, char** argv) {
  host::Identity identity;
  if (!host::LinkedIdentity("enginedemo", identity)) return 1;
  return host::RunHostProgram(argc, argv, identity, host::kLinkedArmletProgram,
                              host::kWindowIconRgba, host::kWindowIconSize);
}
