#include "host/host_main.h"

#include <cstdio>

#include "host/command_line.h"
#include "platform/desktop_paths.h"

#ifndef TESSALO_VERSION
#define TESSALO_VERSION "0"
#endif

namespace host {

int RunHostProgram(int argc, char** argv, const char* programName, const HostProgram& program) {
  CommandLine options;
  options.desktop.programName = programName;
  std::string error;
  if (!ParseCommandLine(argc, argv, platform::DefaultDeviceFolder(), options, error)) {
    std::fprintf(stderr, "%s: %s\n%s", programName, error.c_str(), UsageText(programName).c_str());
    return 2;
  }
  if (options.help) {
    std::printf("%s", UsageText(programName).c_str());
    return 0;
  }
  if (options.version) {
    std::printf("%s %s\n", programName, TESSALO_VERSION);
    return 0;
  }
  std::string note;
  auto machine = platform::CreateDesktopPlatform(options.desktop, options.backend, note);
  if (!note.empty()) std::fprintf(stderr, "%s: %s\n", programName, note.c_str());
  if (machine == nullptr) return 1;
  if (!machine->Start(error)) {
    std::fprintf(stderr, "%s: %s\n", programName, error.c_str());
    return 2;
  }
  Host shell(*machine, program);
  HostStart(shell);
  if (shell.secondInstance) {
    std::fprintf(stderr, "%s: already running on %s; brought that instance forward\n",
                 programName, options.desktop.root.c_str());
    return ExitStatus(shell);  // no frame ran: no shot, no stats
  }
  machine->Finish();
  return ExitStatus(shell);
}

}  // namespace host
