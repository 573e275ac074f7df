// The command line shared by enginedemo and armlethost: the options of the
// desktop machine (device folder, backend, scripted input, shots, clock,
// display layout, stats, record, window), the application's --run-demo and
// --help / --version / --identity.
#pragma once
#include <string>

#include "platform/machine/desktop_paths.h"
#include "platform/machine/machine_platform.h"
#include "runtime/app_identity.h"

namespace host {

struct CommandLine {
  platform::MachineConfig desktop;
  platform::Backend backend = platform::Backend::kAuto;
  // Set before parsing: the application's menu buttons; --run-demo N taps
  // the centre of entry N. Empty: the program has no --run-demo.
  std::vector<tessalo::TapPoint> runDemoTaps;
  bool help = false;
  bool version = false;
  bool identity = false;          // --identity: print the application's identity
  bool inputScriptError = false;  // the failure is a line of --input, not the command line
  // armlethost: seconds an armlet call may take before it counts as hung
  // (0: no limit).
  uint32_t callLimitSeconds = 10;
};

// The usage text (first line: the usage line). --run-demo is listed when
// the program has menu buttons to tap (runDemoButtons > 0); the default
// folders are named after `application` (desktop_paths.h).
std::string UsageText(const std::string& program, size_t runDemoButtons,
                      const std::string& application = platform::kSystemApplication);
// Parses argv ("--option value" or "--option=value"). On a bad option,
// value or input script returns false with a message; nothing has been
// opened then. `defaultRoot` is used without --root.
bool ParseCommandLine(int argc, const char* const* argv, const std::string& defaultRoot,
                      CommandLine& out, std::string& error);

}  // namespace host
