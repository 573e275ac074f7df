// enginedemo's program: the armlet is linked in and ArmletMain called directly.
#pragma once
#include "host/host.h"

namespace host {

extern const HostProgram kLinkedArmletProgram;

}  // namespace host
