// The command line of enginedemo and armlethost (command_line.h): parsing,
// checking and the --help text. Host shell: the standard library and the
// platform layer's paths and input scripts; nothing of the armlet.
#include "host/command_line.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/machine/desktop_paths.h"
#include "platform/machine/input_script.h"
#include "platform/files/parse_number.h"

namespace host {

namespace {

// Only armlethost runs code that it can stop.
bool StopsCalls(const std::string& program) { return program == "armlethost"; }

}  // namespace

std::string UsageText(const std::string& program, size_t runDemoButtons,
                      const std::string& application) {
  const bool runDemo = runDemoButtons > 0;
  const std::string data = platform::UserDeviceFolderName(application);
  const std::string last = std::to_string(runDemo ? runDemoButtons - 1 : 0);
  const std::string limit =
      StopsCalls(program) ? "  --call-limit S      an armlet call not back within S seconds is "
                            "reported as hung\n"
                            "                      (default 10; 0: no limit)\n"
                          : "";
  return "usage: " + program +
         " [--root DIR] [--headless | --window] [--frames N] [--input FILE]\n"
         "       " + (runDemo ? "[--run-demo N] " : "") +
         "[--shot FILE.png] [--shots DIR [--every K]] [--tick-ms MS]\n"
         "       [--real-clock] [--display-mode 0|1|2] [--scale N] [--fullscreen]\n"
         "       [--fps N | --uncapped] [--stats] [--record FILE] [--frame-hashes FILE]\n"
         "       [--screenshot-dir DIR] " + (StopsCalls(program) ? "[--call-limit S] " : "") +
         "[--help] [--version] [--identity]\n"
         "  --root DIR          device folder (default: device/ beside the program, or\n"
         "                      $XDG_DATA_HOME/" + data + " for an installed program)\n"
         "  --headless          no window (chosen automatically without a display)\n"
         "  --window            a window or nothing: a display that cannot be opened fails\n"
         "  --frames N          post the quit message after N armlet calls\n"
         "  --input FILE        scripted input: lines 'FRAME EVENT ARGS'\n" +
         (runDemo ? "  --run-demo N        tap menu button N (0.." + last + ") on the second frame\n"
                  : std::string()) +
         "  --shot FILE.png     write the last frame shown as PNG\n"
         "  --shots DIR         write frames as DIR/frame-NNNNN.png (every K-th, default 1)\n"
         "  --tick-ms MS        headless tick step per frame (default 40)\n"
         "  --real-clock        headless: the tick follows the machine's clock\n"
         "  --display-mode M    frame-buffer layout the display offers (default 0)\n"
         "  --scale N           window scale (default: the last one, else 2)\n"
         "  --fullscreen        start full screen (else as the window was left)\n"
         "  --fps N             window: at most N frames a second (default 60)\n"
         "  --uncapped          window: frames back to back, as fast as they come (benchmarks)\n"
         "  --stats             print frame timing on exit\n"
         "  --record FILE       write the session's input as a script for --input\n"
         "  --frame-hashes FILE write 'CALLS HASH' for every frame shown (64-bit FNV-1a)\n"
         "  --screenshot-dir DIR  where F12 writes (default $XDG_PICTURES_DIR/" + application +
         ")\n" +
         limit +
         "  --identity          print the application's name, version, window title,\n"
         "                      registry key and install folder, one 'field=value' a line\n"
         "In the window: a click taps the screen (a tap ends a demo); Escape or the\n"
         "gamepad's Back leaves a demo or the key screen and, in the menu, ends the\n"
         "program; the gamepad's right stick moves a pointer and its right shoulder\n"
         "button taps there; arrows, F1..F4, Return and Space are the device's keys\n"
         "(d-pad, left stick, A, B, X, Y, Start); F12 saves a screenshot; Alt+Enter\n"
         "toggles full screen.\n";
}

bool ParseCommandLine(int argc, const char* const* argv, const std::string& defaultRoot,
                      CommandLine& out, std::string& error) {
  platform::MachineConfig& c = out.desktop;
  c.root = defaultRoot;
  std::string inputPath;
  int runDemo = -1;
  bool everyGiven = false;
  bool headless = false, window = false;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    // --option=value is the same as --option value.
    std::string attached;
    bool hasAttached = false;
    if (const size_t equals = option.find('='); option.rfind("--", 0) == 0 && equals != std::string::npos) {
      attached = option.substr(equals + 1);
      option.erase(equals);
      hasAttached = true;
    }
    auto value = [&](std::string& v) {
      if (hasAttached) {
        v = attached;
        hasAttached = false;
        return true;
      }
      if (i + 1 >= argc) {
        error = option + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    auto number = [&](int64_t low, int64_t high, int64_t& v) {
      std::string text;
      if (!value(text)) return false;
      if (!platform::ParseNumber(text, low, high, v)) {
        error = option + " takes a number from " + std::to_string(low) + " to " +
                std::to_string(high) + ", not '" + text + "'";
        return false;
      }
      return true;
    };
    int64_t n = 0;
    if (option == "--root") {
      if (!value(c.root)) return false;
    } else if (option == "--headless") {
      out.backend = platform::Backend::kHeadless;
      headless = true;
    } else if (option == "--window") {
      out.backend = platform::Backend::kWindow;
      window = true;
    } else if (option == "--frames") {
      if (!number(0, INT32_MAX, n)) return false;
      c.frames = n;
    } else if (option == "--input") {
      if (!value(inputPath)) return false;
    } else if (option == "--run-demo" && !out.runDemoTaps.empty()) {
      if (!number(0, static_cast<int64_t>(out.runDemoTaps.size()) - 1, n)) return false;
      runDemo = static_cast<int>(n);
    } else if (option == "--shot") {
      if (!value(c.shotPath)) return false;
    } else if (option == "--shots") {
      if (!value(c.shotsDir)) return false;
    } else if (option == "--screenshot-dir") {
      if (!value(c.screenshotDir)) return false;
    } else if (option == "--every") {
      if (!number(1, INT32_MAX, n)) return false;
      c.every = static_cast<int>(n);
      everyGiven = true;
    } else if (option == "--tick-ms") {
      if (!number(0, INT32_MAX, n)) return false;
      c.tickMs = static_cast<uint32_t>(n);
    } else if (option == "--real-clock") {
      c.realClock = true;
    } else if (option == "--display-mode") {
      if (!number(0, 2, n)) return false;
      c.displayMode = static_cast<int>(n);
    } else if (option == "--scale") {
      if (!number(1, 16, n)) return false;
      c.scale = static_cast<int>(n);
    } else if (option == "--fps") {
      if (!number(1, 1000, n)) return false;
      c.fps = static_cast<int>(n);
    } else if (option == "--uncapped") {
      c.uncapped = true;
    } else if (option == "--fullscreen") {
      c.fullscreen = true;
    } else if (option == "--stats") {
      c.stats = true;
    } else if (option == "--record") {
      if (!value(c.recordPath)) return false;
    } else if (option == "--frame-hashes") {
      if (!value(c.frameHashPath)) return false;
    } else if (option == "--call-limit" && StopsCalls(c.programName)) {
      if (!number(0, 86400, n)) return false;
      out.callLimitSeconds = static_cast<uint32_t>(n);
    } else if (option == "--help" || option == "-h") {
      out.help = true;
    } else if (option == "--version") {
      out.version = true;
    } else if (option == "--identity") {
      out.identity = true;
    } else {
      error = "unknown option '" + option + "'";
      return false;
    }
    if (hasAttached) {
      error = option + " takes no value";
      return false;
    }
  }
  if (headless && window) {
    error = "--headless and --window exclude each other";
    return false;
  }
  if (everyGiven && c.shotsDir.empty()) {
    error = "--every needs --shots DIR";
    return false;
  }
  if (!c.shotsDir.empty() && c.every == 0) c.every = 1;
  if (c.fps > 0 && c.uncapped) {
    error = "--fps and --uncapped exclude each other";
    return false;
  }
  if (!inputPath.empty() && !platform::LoadInputScript(inputPath, c.script, error)) {
    out.inputScriptError = true;
    return false;
  }
  if (runDemo >= 0) {
    const int x = out.runDemoTaps[static_cast<size_t>(runDemo)].x;
    const int y = out.runDemoTaps[static_cast<size_t>(runDemo)].y;
    // The first call only starts the armlet; the menu sees the tap from the second.
    c.script.push_back({1, platform::ScriptEvent::kDown, x, y});
    c.script.push_back({2, platform::ScriptEvent::kUp, x, y});
    std::stable_sort(c.script.begin(), c.script.end(),
                     [](const platform::ScriptEvent& l, const platform::ScriptEvent& r) {
                       return l.frame < r.frame;
                     });
  }
  return true;
}

}  // namespace host
