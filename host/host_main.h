// main() of a device program on the desktop: command line, backend, run,
// exit status (0 ordinary quit, 1 error report or no window/display, 2 bad
// command line).
#pragma once
#include "host/host.h"

namespace host {

int RunHostProgram(int argc, char** argv, const char* programName, const HostProgram& program);

}  // namespace host
