// setuplauncher [--root DIR]: starts the application manager named in the
// registry of DIR (default: device/ beside this program) on the setup.ini
// of the current folder. Exit status 0 whatever happens, as the launcher is
// silent; 2 only for a bad command line.
#include <cstdio>
#include <string>

#include "platform/machine/desktop_paths.h"
#include "setup/desktop_services.h"
#include "setup/launcher.h"
#include "tools/lib/command_line/arguments.h"

#ifndef TESSALO_VERSION
#define TESSALO_VERSION "0"
#endif

namespace {

const char kUsage[] =
    "usage: setuplauncher [--root DIR] [--help] [--version]\n"
    "  --root DIR   device folder whose registry.txt names the application manager\n"
    "               (default: device/ beside the program, or $XDG_DATA_HOME/tessalo\n"
    "               for an installed program)\n"
    "Starts the application manager on setup.ini in the current folder.\n";

}  // namespace

int main(int argc, char** argv) {
  std::string root = platform::DefaultDeviceFolder();
  Arguments args(argc, argv);
  while (args.More()) {
    if (args.Is("--root")) {
      if (!args.Value(root)) {
        std::fprintf(stderr, "setuplauncher: --root needs a folder\n%s", kUsage);
        return 2;
      }
    } else if (args.Is("--help")) {
      std::printf("%s", kUsage);
      return 0;
    } else if (args.Is("--version")) {
      std::printf("setuplauncher %s\n", TESSALO_VERSION);
      return 0;
    } else {
      std::fprintf(stderr, "setuplauncher: unknown option %s\n%s", args.Take().c_str(), kUsage);
      return 2;
    }
  }
  // An installed launcher's own device folder is made from the installed data first.
  std::string error;
  if (!platform::PrepareDeviceFolder(root, error)) std::fprintf(stderr, "setuplauncher: %s\n", error.c_str());
  setup::FolderDesktop desktop(root);
  return setup::LauncherMain(desktop);
}
