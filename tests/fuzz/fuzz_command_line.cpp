// The command line of arbitrary bytes (arguments split at NUL bytes)
// through the host's parser, run inside a scratch folder so that folders it
// makes and scripts it reads stay there; arguments that would reach out of
// it (a slash or "..") are not tried. A refused line says why.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/identity.h"
#include "host/command_line.h"

namespace {
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

struct Scratch {
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessalo-cmd-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (mkdtemp(name.data()) == nullptr || chdir(name.data()) != 0) std::abort();
    root = name.data();
    // A script to find, by a name the dictionary knows.
    std::FILE* f = std::fopen("s.txt", "w");
    if (f != nullptr) {
      std::fputs("1 tap 10 20\n2 key 13\n", f);
      std::fclose(f);
    }
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  std::string root;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scratch scratch;
  std::vector<std::string> args = {"enginedemo"};
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  if (!current.empty()) args.push_back(current);
  for (const std::string& a : args)
    if (a.find('/') != std::string::npos || a.find("..") != std::string::npos) return 0;
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);

  host::CommandLine line;
  const tessalo::TapPoint* taps = tessalo::kMenuButtonCentres.at;
  line.runDemoTaps.assign(taps, taps + tessalo::kButtonCount);
  std::string error;
  const bool ok = host::ParseCommandLine(static_cast<int>(args.size()), argv.data(),
                                         scratch.root + "/device", line, error);
  if (!ok && error.empty()) Fail("refused without a message");
  if (ok && (line.desktop.displayMode < 0 || line.desktop.displayMode > 2)) Fail("display mode");
  return 0;
}
