// main() of a device program on the desktop: command line, backend, run,
// exit status (0 ordinary quit, 1 error report, a failed output or no
// window, 2 bad command line, 3 --window and no display to be had).
#pragma once
#include "host/host.h"

namespace host {

// `identity`: the application's (its name names the program in messages).
// `iconRgba`: the window's icon, iconSize squared RGBA pixels (none when null).
int RunHostProgram(int argc, char** argv, const Identity& identity, const HostProgram& program,
                   const uint8_t* iconRgba = nullptr, int iconSize = 0);

// `app` with its defaults (ResolveIdentity), `programName` the default
// name. Says what is wrong with it on stderr and returns false when it is
// unusable.
bool ProgramIdentity(const tessalo::AppIdentity& app, const std::string& programName,
                     Identity& identity);
// The same for the program's linked armlet (tessalo::kAppIdentity).
bool LinkedIdentity(const std::string& programName, Identity& identity);

}  // namespace host
