// appmgr [--root DIR] SETUP_INI: installs what setup.ini lists into the
// device folder DIR (default: device/ beside the program, or the user's
// $XDG_DATA_HOME/tessalo for an installed one). Exit status 0
// when installed, 1 when nothing was installed (the reason on standard
// error), 2 for a bad command line.
#include <cstdio>
#include <string>

#include "platform/machine/desktop_paths.h"
#include "setup/appmgr/appmgr.h"
#include "tools/lib/command_line/arguments.h"

namespace {

const char kUsage[] = "usage: appmgr [--root DIR] SETUP_INI\n";

}  // namespace

int main(int argc, char** argv) {
  std::string root = platform::DefaultDeviceFolder(), setup;
  Arguments args(argc, argv);
  while (args.More()) {
    if (args.Is("--root")) {
      if (!args.Value(root)) {
        std::fprintf(stderr, "appmgr: --root needs a folder\n%s", kUsage);
        return 2;
      }
    } else if (args.Is("--help")) {
      std::printf("%s", kUsage);
      return 0;
    } else if (args.AtOption()) {
      std::fprintf(stderr, "appmgr: unknown option %s\n%s", args.Take().c_str(), kUsage);
      return 2;
    } else if (setup.empty()) {
      setup = args.Take();
    } else {
      std::fprintf(stderr, "appmgr: more than one setup file\n%s", kUsage);
      return 2;
    }
  }
  if (setup.empty()) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  std::string report, error;
  // An installed appmgr's own device folder is made from the installed data first.
  if (!platform::PrepareDeviceFolder(root, error)) {
    std::fprintf(stderr, "appmgr: %s\n", error.c_str());
    return 1;
  }
  if (!appmgr::Install(appmgr::SetupPathFromArgument(setup), root, report, error)) {
    std::fprintf(stderr, "appmgr: %s\n", error.c_str());
    return 1;
  }
  std::printf("appmgr: %s\n", report.c_str());
  return 0;
}
