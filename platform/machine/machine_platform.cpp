// The machine's life: start (the run's output files, the quit
// signals) and end (shot, stats, record and frame hashes completed). The
// message queue, the files and registry, and the display live in
// machine_messages.cpp, machine_files.cpp and machine_display.cpp.
#include "platform/machine/machine_platform.h"

#include <sys/stat.h>

#include <cinttypes>

#include "platform/machine/desktop_paths.h"
#include "platform/machine/frame_layout.h"
#include "platform/machine/low_memory.h"
#include "platform/files/png_file.h"
#include "platform/machine/quit_signal.h"

namespace platform {

MachinePlatform::MachinePlatform(const MachineConfig& config)
    : config_(config), step_(config.tickMs) {}

MachinePlatform::~MachinePlatform() {
  if (displayBlock_ != nullptr) FreeLow(displayBlock_);
  ReleaseInstanceLock(lock_);
}

namespace {

bool ScriptQuits(const std::vector<ScriptEvent>& script) {
  for (const ScriptEvent& e : script)
    if (e.kind == ScriptEvent::kQuit) return true;
  return false;
}

}  // namespace

bool MachinePlatform::Start(std::string& error) {
  struct stat info;
  if (stat(config_.root.c_str(), &info) != 0)
    std::fprintf(stderr, "%s: the device folder %s does not exist\n", config_.programName.c_str(),
                 config_.root.c_str());
  else if (!S_ISDIR(info.st_mode))
    std::fprintf(stderr, "%s: the device folder %s is not a folder\n", config_.programName.c_str(),
                 config_.root.c_str());
  if (!config_.shotsDir.empty() && !MakeFolders(config_.shotsDir, error)) return false;
  if (!config_.recordPath.empty()) {
    if (!record_.Open(config_.recordPath)) {
      error = record_.error();
      return false;
    }
    std::fprintf(record_.stream(), "# %s input record: FRAME EVENT ARGS\n",
                 config_.programName.c_str());
  }
  if (!config_.frameHashPath.empty()) {
    if (!frameHashes_.Open(config_.frameHashPath)) {
      error = frameHashes_.error();
      return false;
    }
    // The same heading from every program, so that their files compare byte for byte.
    std::fprintf(frameHashes_.stream(), "# frame hashes: CALLS FNV-1a-64 of the picture shown\n");
  }
  if (!config_.shotPath.empty() && !shot_.Open(config_.shotPath)) {
    error = shot_.error();
    return false;
  }
  InstallQuitSignals();
  if (headless() && config_.frames < 0 && !ScriptQuits(config_.script))
    std::fprintf(stderr,
                 "%s: headless without --frames or a scripted quit: runs until the program "
                 "quits or is interrupted (Ctrl-C)\n",
                 config_.programName.c_str());
  return true;
}

void MachinePlatform::TellOutputFailure(const std::string& error) {
  std::fprintf(stderr, "%s: %s\n", config_.programName.c_str(), error.c_str());
  outputFailed_ = true;
}

bool MachinePlatform::Finish() {
  if (finished_) return !outputFailed_;
  finished_ = true;
  if (!config_.shotPath.empty()) {
    std::string error;
    if (picture_.empty()) {
      shot_.Abandon();
      TellOutputFailure("cannot write " + config_.shotPath + ": no frame was shown");
    } else if (!WritePng(shot_, picture_.data(), kScreenWidth, kScreenHeight, error)) {
      TellOutputFailure(error);
    }
  }
  if (config_.stats) {
    // Two different times: the armlet's own (how fast the engine draws) and
    // the pace at which frames were shown (the window's, or the headless
    // machine's as fast as it goes).
    const double fps = timedMs_ > 0 ? timedCalls_ * 1000.0 / timedMs_ : 0.0;
    const double mean = timedCalls_ > 0 ? timedMs_ / timedCalls_ : 0.0;
    std::printf("timed %" PRIu32
                " frames in %.1f ms (%.1f fps), mean %.3f ms, worst %.3f ms per armlet call"
                " (the armlet's own time)\n",
                timedCalls_, timedMs_, fps, mean, worstMs_);
    const double shownSeconds =
        std::chrono::duration<double>(lastFrameStart_ - firstFrameStart_).count();
    if (timedCalls_ > 1 && shownSeconds > 0)
      std::printf("shown at %.1f frames a second (%" PRIu32 " frames in %.2f s of the run)\n",
                  (timedCalls_ - 1) / shownSeconds, timedCalls_, shownSeconds);
    std::fflush(stdout);
  }
  if (record_.IsOpen() && !record_.Commit()) TellOutputFailure(record_.error());
  if (frameHashes_.IsOpen() && !frameHashes_.Commit()) TellOutputFailure(frameHashes_.error());
  return !outputFailed_;
}

}  // namespace platform
