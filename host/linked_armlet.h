// enginedemo's program: the armlet is linked in and ArmletMain called directly.
#pragma once
#include "host/host.h"

namespace host {

extern const HostProgram kLinkedArmletProgram;
// A program built around someone's own armlet: the same, but "Data.pak" may
// be missing when the armlet reads no file.
extern const HostProgram kOwnArmletProgram;

}  // namespace host
