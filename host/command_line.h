// The command line shared by enginedemo and armlethost: the options of the
// desktop machine (device folder, backend, scripted input, shots, clock,
// display layout, stats, record, window) and --help / --version.
#pragma once
#include <string>

#include "platform/machine/machine_platform.h"

namespace host {

struct CommandLine {
  platform::MachineConfig desktop;
  platform::Backend backend = platform::Backend::kAuto;
  bool help = false;
  bool version = false;
  bool inputScriptError = false;  // the failure is a line of --input, not the command line
  // armlethost: seconds an armlet call may take before it counts as hung
  // (0: no limit).
  uint32_t callLimitSeconds = 10;
};

// The usage text (first line: the usage line).
std::string UsageText(const std::string& program);
// Centre of menu button N (0..16) in back-buffer pixels.
void MenuButtonCentre(int button, int& x, int& y);
// Parses argv ("--option value" or "--option=value"). On a bad option,
// value or input script returns false with a message; nothing has been
// opened then. `defaultRoot` is used without --root.
bool ParseCommandLine(int argc, const char* const* argv, const std::string& defaultRoot,
                      CommandLine& out, std::string& error);

}  // namespace host
