#include "host/linked_armlet.h"

#include "host/report.h"

namespace host {

namespace {
void CallLinkedArmlet(Host& host) { ArmletMain(host.env); }
}  // namespace

const HostProgram kLinkedArmletProgram = {LoadLinkedData, CallLinkedArmlet, ReleaseMallocBlock,
                                          EngineDemoHostErrorText, {12, 12}};

}  // namespace host
