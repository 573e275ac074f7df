// appmgr [--root DIR] SETUP_INI: installs what setup.ini lists into the
// device folder DIR (default: device/ beside the program). Exit status 0
// when installed, 1 when nothing was installed (the reason on standard
// error), 2 for a bad command line.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/desktop_paths.h"
#include "tools/appmgr/appmgr.h"

namespace {

const char kUsage[] = "usage: appmgr [--root DIR] SETUP_INI\n";

}  // namespace

int main(int argc, char** argv) {
  std::string root = platform::DefaultDeviceFolder(), setup;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--root") == 0 && i + 1 < argc) {
      root = argv[++i];
    } else if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("%s", kUsage);
      return 0;
    } else if (argv[i][0] == '-' && argv[i][1] == '-') {
      std::fprintf(stderr, "appmgr: unknown option %s\n%s", argv[i], kUsage);
      return 2;
    } else if (setup.empty()) {
      setup = argv[i];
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
  if (!appmgr::Install(appmgr::SetupPathFromArgument(setup), root, report, error)) {
    std::fprintf(stderr, "appmgr: %s\n", error.c_str());
    return 1;
  }
  std::printf("appmgr: %s\n", report.c_str());
  return 0;
}
