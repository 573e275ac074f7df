// enginedemo: the host shell with the armlet linked in.
#include "host/host_main.h"
#include "host/window_icon.h"
#include "host/linked_armlet.h"

int main(int argc, char** argv) {
  return host::RunHostProgram(argc, argv, "enginedemo", host::kLinkedArmletProgram,
                              host::kWindowIconRgba, host::kWindowIconSize);
}
