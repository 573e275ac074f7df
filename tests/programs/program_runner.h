// Running the device programs (and the desktop ones) as a user would, and
// comparing what they left behind: shots by hash, whole folders by content.
#pragma once
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "demo/identity.h"
#include "host/command_line.h"

namespace program_test {

namespace fs = std::filesystem;

// One argument for /bin/sh, quoted.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs `command` (already quoted) with standard error into `errors`;
// returns the exit status, or -1 when it did not exit normally.
inline int RunCommand(const std::string& command, std::string* errors = nullptr,
               const fs::path& workDir = {}) {
  const fs::path err = fs::temp_directory_path() / ("tessalo-err-" + std::to_string(::getpid()));
  std::string line = command + " >/dev/null 2>" + Quote(err.string());
  if (!workDir.empty()) line = "cd " + Quote(workDir.string()) + " && " + line;
  const int status = std::system(line.c_str());
  if (errors != nullptr) *errors = ReadText(err);
  fs::remove(err);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A new empty folder under the tests' work folder.
inline fs::path FreshDir(const fs::path& base, const std::string& name) {
  const fs::path dir = base / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// 64-bit FNV-1a of a file's bytes, as 16 hex digits.
inline std::string Hash(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
  static const char digits[] = "0123456789abcdef";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4) s[i] = digits[h & 15];
  return s;
}

// Every file under `root` by relative path, with the hash of its bytes. The
// machine's instance lock (it holds a process id) is left out.
inline std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).generic_string();
    if (entry.is_regular_file() && name != "instance.lock") files[name] = Hash(ReadText(entry.path()));
  }
  return files;
}

// The hashes of the shots a run wrote with --shots, by file name.
inline std::map<std::string, std::string> ShotHashes(const fs::path& dir) { return Tree(dir); }

// A scripted session: the menu, demo `first` for a while, a touch that ends
// it, back in the menu, demo `second`, a touch that ends it.
inline std::string MenuAndDemosScript(int first, int second) {
  const int x1 = tessalo::kMenuButtonCentres.at[first].x, y1 = tessalo::kMenuButtonCentres.at[first].y;
  const int x2 = tessalo::kMenuButtonCentres.at[second].x, y2 = tessalo::kMenuButtonCentres.at[second].y;
  return "# menu, demo " + std::to_string(first) + ", menu, demo " + std::to_string(second) +
         "\n" + "3 tap " + std::to_string(x1) + " " + std::to_string(y1) + "\n" +
         "30 tap 120 160\n" + "36 tap " + std::to_string(x2) + " " + std::to_string(y2) + "\n" +
         "66 tap 120 160\n";
}
constexpr int kScriptFrames = 76;

// The command line of a headless device program run.
inline std::string DeviceRun(const std::string& program, const fs::path& root,
                             const fs::path& script, const fs::path& shots, int frames) {
  return Quote(program) + " --headless --root " + Quote(root.string()) + " --input " +
         Quote(script.string()) + " --frames " + std::to_string(frames) + " --shots " +
         Quote(shots.string()) + " --every 1";
}

}  // namespace program_test
