// enginedemo in a web page: the host shell with the armlet linked in, on the
// web backend, its frame loop driven by the browser. Each animation frame
// makes one step of the host's loop (the messages waiting, then one armlet
// call), so the program runs at the display's refresh; --uncapped runs the
// steps back to back instead, for replays and timing.
//
// The page passes the command line: the options of the desktop programs
// (--display-mode, --input, --tick-ms, --frames, --run-demo, --stats) and
// those of the page: --uncapped, and --page-hashes (the frame hashes, as
// --frame-hashes writes them, in Module.frameHashes). Given --tick-ms, the
// tick advances by that fixed step per call, as in the headless runner.
// Given --input, the script is the only input; --run-demo's tap is played
// with the page's input as usual.
//
// What the page calls: enginedemo_page_key(code, down), a key of its
// on-screen controls. What it is told: Module.onEnded(status) at the end of
// a run, Module.onFailed(text) when the run cannot start (the command line
// or the device folder refused, in the program's words).
#include <emscripten.h>
#include <emscripten/html5.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/host.h"
#include "host/linked_armlet.h"
#include "platform/web/web_platform.h"

using namespace tessalo;

namespace {

constexpr char kProgram[] = "enginedemo";

struct WebRun {
  std::unique_ptr<platform::WebPlatform> machine;
  std::unique_ptr<host::Host> shell;
  bool looping = false;  // the browser calls Step
  bool ended = false;
};

// The end of the run: the host's end, the machine's outputs, and the page told.
void EndRun(WebRun& run) {
  if (run.ended) return;
  run.ended = true;
  if (run.looping) emscripten_cancel_main_loop();
  host::HostFinish(*run.shell);
  const bool written = run.machine->Finish();
  const int status = written ? host::ExitStatus(*run.shell) : 1;
  EM_ASM({ if (Module.onEnded) Module.onEnded($0); }, status);
}

void Step(void* data) {
  WebRun& run = *static_cast<WebRun*>(data);
  if (run.ended) return;
  const host::StepResult result = host::HostStep(*run.shell);
  if (result == host::StepResult::kEnded) {
    EndRun(run);
    return;
  }
  // A page may be closed without a last step: changed settings are written
  // (and kept in IndexedDB) right after the call that marked them.
  ArmletEnv* env = run.shell->env;
  if (env != nullptr && env->settings.dirty) host::SaveSettings(*run.shell);
}

// Closing the page is the quit message: the run ends in this last step.
const char* OnBeforeUnload(int, const void*, void* data) {
  WebRun& run = *static_cast<WebRun*>(data);
  if (!run.ended) {
    run.machine->PageClosing();
    Step(&run);
    if (!run.ended) EndRun(run);
  }
  return nullptr;  // no question to the user
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", kProgram, what.c_str());
  EM_ASM({ if (Module.onFailed) Module.onFailed(UTF8ToString($0)); }, what.c_str());
}

WebRun theRun;

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void enginedemo_page_key(const char* code, int down) {
  if (theRun.machine && !theRun.ended) theRun.machine->PageKey(code, down != 0);
}

int main(int argc, char** argv) {
  // Emscripten's file system starts with the mask 0777, under which the
  // files written under a temporary name and renamed into place (the record,
  // the kept settings) would get no permissions at all: take the usual one.
  umask(022);
  bool uncapped = false;
  platform::WebConfig web;
  bool scripted = false;
  std::vector<const char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--uncapped") == 0) {
      uncapped = true;
    } else if (std::strcmp(argv[i], "--page-hashes") == 0) {
      web.frameHashes = true;
    } else {
      if (std::strcmp(argv[i], "--tick-ms") == 0) web.fixedTick = true;
      if (std::strcmp(argv[i], "--input") == 0) scripted = true;
      args.push_back(argv[i]);
    }
  }
  host::Identity identity;
  std::string error;
  if (!host::ResolveIdentity(kAppIdentity, kProgram, identity, error)) {
    Fail(error);
    return 2;
  }
  host::CommandLine options;
  options.desktop.programName = kProgram;
  options.runDemoTaps = identity.runDemoTaps;
  if (!host::ParseCommandLine(static_cast<int>(args.size()), args.data(), "/device", options,
                              error)) {
    Fail(error);
    return 2;
  }
  // --run-demo's tap is in the script too, but only --input replaces the
  // page's own input.
  web.scripted = scripted;

  WebRun& run = theRun;
  run.machine = std::make_unique<platform::WebPlatform>(options.desktop, web);
  if (!run.machine->Start(error)) {
    Fail(error);
    return 2;
  }
  run.shell = std::make_unique<host::Host>(*run.machine, host::kLinkedArmletProgram);
  run.shell->identity = identity;
  if (!host::HostOpen(*run.shell)) {
    EndRun(run);
    return 0;
  }
  emscripten_set_beforeunload_callback(&run, OnBeforeUnload);
  run.looping = true;
  emscripten_set_main_loop_arg(Step, &run, 0, 0);
  if (uncapped) emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
  return 0;
}
