// main() of the device programs on the desktop (host_main.h): command line,
// backend, run and exit status. Host shell: the standard library and the
// platform layer; the armlet only through the program it is given.
#include "host/host_main.h"

#include <cstdio>
#include <string>

#include "host/command_line.h"
#include "platform/machine/desktop_paths.h"
#include "platform/machine/device_folder.h"
#include "platform/machine/quit_signal.h"

// A program whose armlet defines no identity gets the defaults: every field
// null. The armlet's own definition, where there is one, takes its place.
namespace tessalo {
[[gnu::weak]] extern const AppIdentity kAppIdentity = {};
}  // namespace tessalo

namespace host {

namespace {

// The device's report names the install folder in the device's terms; say
// where that is on this machine and what to do.
void TellMissingData(const Host& shell, const std::string& root, const char* programName) {
  std::u16string folder(shell.installFolder, static_cast<size_t>(shell.installFolderLength));
  const auto data = platform::ResolveDevicePath(root, (folder + u"Data.pak").c_str());
  std::fprintf(stderr,
               "%s: cannot read %s; give --root the device folder (build/device in a build "
               "tree), or make one: a registry.txt naming the install folder and its Data.pak "
               "(docs/device-folder.md)\n",
               programName, data ? data->c_str() : root.c_str());
}

std::string Usage(const CommandLine& options) {
  return UsageText(options.desktop.programName, options.runDemoTaps.size(),
                   options.desktop.application);
}

}  // namespace

bool ProgramIdentity(const tessalo::AppIdentity& app, const std::string& programName,
                     Identity& identity) {
  std::string error;
  if (ResolveIdentity(app, programName, identity, error)) return true;
  std::fprintf(stderr, "%s: %s\n", programName.c_str(), error.c_str());
  return false;
}

bool LinkedIdentity(const std::string& programName, Identity& identity) {
  return ProgramIdentity(tessalo::kAppIdentity, programName, identity);
}

int RunHostProgram(int argc, char** argv, const Identity& identity, const HostProgram& program,
                   const uint8_t* iconRgba, int iconSize) {
  const char* programName = identity.name.c_str();
  const std::string application(identity.installFolder.begin(), identity.installFolder.end());
  CommandLine options;
  options.runDemoTaps = identity.runDemoTaps;
  options.desktop.application = application;
  options.desktop.programName = programName;
  options.desktop.iconRgba = iconRgba;
  options.desktop.iconSize = iconSize;
  std::string error;
  const std::string defaultRoot = platform::DefaultDeviceFolder(application);
  if (!ParseCommandLine(argc, argv, defaultRoot, options, error)) {
    // A bad line of an input script is that line's fault: no usage text for it.
    std::fprintf(stderr, "%s: %s\n%s", programName, error.c_str(),
                 options.inputScriptError ? "" : Usage(options).c_str());
    return 2;
  }
  if (options.help) {
    std::printf("%s", Usage(options).c_str());
    return 0;
  }
  if (options.version) {
    std::printf("%s\n", VersionLine(identity).c_str());
    return 0;
  }
  if (options.identity) {
    std::printf("%s", IdentityText(identity).c_str());
    return 0;
  }
  // An installed program's own device folder is made (or brought up to
  // date) from the installed data before the run.
  if (!platform::PrepareDeviceFolder(options.desktop.root, error, application)) {
    std::fprintf(stderr, "%s: %s\n", programName, error.c_str());
    return 1;
  }
  std::string note;
  auto machine = platform::CreateMachinePlatform(options.desktop, options.backend, note);
  if (!note.empty()) std::fprintf(stderr, "%s: %s\n", programName, note.c_str());
  // Only the display can be missing here: a status of its own, so that a
  // script can run headless instead.
  if (machine == nullptr) return 3;
  if (!machine->Start(error)) {
    std::fprintf(stderr, "%s: %s\n", programName, error.c_str());
    return 1;
  }
  Host shell(*machine, program);
  shell.identity = identity;
  shell.callLimitSeconds = options.callLimitSeconds;
  HostStart(shell);
  if (shell.secondInstance) {
    // No frame ran: no shot, no stats. A window hands over to the one already
    // shown; a headless run has nothing to hand over to, and did not do its work.
    if (machine->instanceLockMissing()) return 1;  // said by the platform
    if (machine->headless()) {
      std::fprintf(stderr, "%s: the device folder %s is in use by another instance; not run\n",
                   programName, options.desktop.root.c_str());
      return 1;
    }
    std::fprintf(stderr, "%s: already running on %s; brought that instance forward\n",
                 programName, options.desktop.root.c_str());
    return ExitStatus(shell);
  }
  if (shell.hostError == 12) TellMissingData(shell, options.desktop.root, programName);
  const bool written = machine->Finish();
  if (const int signal = platform::QuitSignal()) return 128 + signal;
  const int status = ExitStatus(shell);
  return status == 0 && !written ? 1 : status;
}

}  // namespace host
