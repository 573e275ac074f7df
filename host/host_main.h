// main() of a device program on the desktop: command line, backend, run,
// exit status (0 ordinary quit, 1 error report, a failed output or no
// window, 2 bad command line, 3 --window and no display to be had).
#pragma once
#include "host/host.h"

namespace host {

// `iconRgba`: the window's icon, iconSize squared RGBA pixels (none when null).
int RunHostProgram(int argc, char** argv, const char* programName, const HostProgram& program,
                   const uint8_t* iconRgba = nullptr, int iconSize = 0);

}  // namespace host
