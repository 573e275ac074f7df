// enginedemo's program (linked_armlet.h): ArmletMain linked in and called
// directly. Host shell: touches the armlet only through ArmletEnv and
// ArmletMain.
#include "host/linked_armlet.h"

#include "host/report.h"

using namespace tessalo;

namespace host {

namespace {
bool CallLinkedArmlet(Host& host) {
  const bool first = host.env->firstCall != 0;
  ArmletMain(host.env);
  if (first) CheckArmletStarted(*host.env);
  return true;
}
}  // namespace

const HostProgram kLinkedArmletProgram = {LoadLinkedData, CallLinkedArmlet, ReleaseMallocBlock,
                                          EngineDemoHostErrorText, {12, 12}};
const HostProgram kOwnArmletProgram = {LoadLinkedDataIfAny, CallLinkedArmlet, ReleaseMallocBlock,
                                       EngineDemoHostErrorText, {12, 12}};

}  // namespace host
