// The command line of enginedemo and armlethost (command_line.h): parsing,
// checking and the --help text. Host shell: the standard library and the
// platform layer's paths and input scripts; nothing of the armlet.
#include "host/command_line.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/desktop_paths.h"
#include "platform/input_script.h"
#include "platform/parse_number.h"

namespace host {

std::string UsageText(const std::string& program) {
  return "usage: " + program +
         " [--root DIR] [--headless | --window] [--frames N] [--input FILE]\n"
         "       [--run-demo N] [--shot FILE.png] [--shots DIR [--every K]] [--tick-ms MS]\n"
         "       [--real-clock] [--display-mode 0|1|2] [--scale N] [--fullscreen]\n"
         "       [--fps N | --uncapped] [--stats] [--record FILE] [--frame-hashes FILE]\n"
         "       [--help] [--version]\n"
         "  --root DIR          device folder (default: device/ beside the program)\n"
         "  --headless          no window (chosen automatically without a display)\n"
         "  --window            a window or nothing: a display that cannot be opened fails\n"
         "  --frames N          post the quit message after N armlet calls\n"
         "  --input FILE        scripted input: lines 'FRAME EVENT ARGS'\n"
         "  --run-demo N        tap menu button N (0..16) on the second frame\n"
         "  --shot FILE.png     write the last frame shown as PNG\n"
         "  --shots DIR         write frames as DIR/frame-NNNNN.png (every K-th, default 1)\n"
         "  --tick-ms MS        headless tick step per frame (default 40)\n"
         "  --real-clock        headless: the tick follows the machine's clock\n"
         "  --display-mode M    frame-buffer layout the display offers (default 0)\n"
         "  --scale N           window scale (default 2); --fullscreen starts full screen\n"
         "  --fps N             window: at most N frames a second (default: the display's rate)\n"
         "  --uncapped          window: frames back to back, as fast as they come (benchmarks)\n"
         "  --stats             print frame timing on exit\n"
         "  --record FILE       write the session's input as a script for --input\n"
         "  --frame-hashes FILE write 'CALLS HASH' for every frame shown (64-bit FNV-1a)\n";
}

void MenuButtonCentre(int button, int& x, int& y) {
  if (button == 16) {
    x = 80 + 40, y = 269 + 9;
    return;
  }
  x = (button < 8 ? 26 : 132) + 40;
  y = 75 + 23 * (button % 8) + 9;
}

bool ParseCommandLine(int argc, const char* const* argv, const std::string& defaultRoot,
                      CommandLine& out, std::string& error) {
  platform::DesktopConfig& c = out.desktop;
  c.root = defaultRoot;
  std::string inputPath;
  int runDemo = -1;
  bool everyGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    auto value = [&](std::string& v) {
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
    } else if (option == "--window") {
      out.backend = platform::Backend::kWindow;
    } else if (option == "--frames") {
      if (!number(0, INT32_MAX, n)) return false;
      c.frames = n;
    } else if (option == "--input") {
      if (!value(inputPath)) return false;
    } else if (option == "--run-demo") {
      if (!number(0, 16, n)) return false;
      runDemo = static_cast<int>(n);
    } else if (option == "--shot") {
      if (!value(c.shotPath)) return false;
    } else if (option == "--shots") {
      if (!value(c.shotsDir)) return false;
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
    } else if (option == "--help" || option == "-h") {
      out.help = true;
    } else if (option == "--version") {
      out.version = true;
    } else {
      error = "unknown option '" + option + "'";
      return false;
    }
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
  if (!c.shotsDir.empty() && !platform::MakeFolders(c.shotsDir, error)) return false;
  if (!inputPath.empty() && !platform::LoadInputScript(inputPath, c.script, error)) return false;
  if (runDemo >= 0) {
    int x = 0, y = 0;
    MenuButtonCentre(runDemo, x, y);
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
