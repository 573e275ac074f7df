// main() of the device programs on the desktop (host_main.h): command line,
// backend, run and exit status. Host shell: the standard library and the
// platform layer; the armlet only through the program it is given.
#include "host/host_main.h"

#include <cstdio>

#include "host/command_line.h"
#include "platform/desktop_paths.h"
#include "platform/quit_signal.h"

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
    return 1;
  }
  Host shell(*machine, program);
  HostStart(shell);
  if (shell.secondInstance) {
    // No frame ran: no shot, no stats. A window hands over to the one already
    // shown; a headless run has nothing to hand over to, and did not do its work.
    if (machine->headless()) {
      std::fprintf(stderr, "%s: the device folder %s is in use by another instance; not run\n",
                   programName, options.desktop.root.c_str());
      return 1;
    }
    std::fprintf(stderr, "%s: already running on %s; brought that instance forward\n",
                 programName, options.desktop.root.c_str());
    return ExitStatus(shell);
  }
  const bool written = machine->Finish();
  if (const int signal = platform::QuitSignal()) return 128 + signal;
  const int status = ExitStatus(shell);
  return status == 0 && !written ? 1 : status;
}

}  // namespace host
