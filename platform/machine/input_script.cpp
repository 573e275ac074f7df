// Scripted input (input_script.h): parsing "FRAME EVENT ARGS" lines. Platform
// layer: text only, no system calls.
#include "platform/machine/input_script.h"

#include "platform/files/parse_number.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace platform {

bool ParseInputScript(const std::string& text, std::vector<ScriptEvent>& events,
                      std::string& error) {
  events.clear();
  std::istringstream in(text);
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) continue;
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(lineNumber) + ": " + why;
      return false;
    };
    int64_t frame = 0;
    if (!ParseNumber(w[0], 0, 0x7FFFFFF0, frame)) return fail("bad frame number '" + w[0] + "'");
    if (w.size() < 2) return fail("missing event");
    const std::string& name = w[1];
    const size_t args = w.size() - 2;
    auto want = [&](size_t n) { return args == n; };
    int64_t a = 0, b = 0;
    const uint32_t f = static_cast<uint32_t>(frame);
    // tap and key release on the next frame, which must itself be a frame a
    // script can name, so that a recorded session reads back.
    if ((name == "tap" || name == "key") && frame == 0x7FFFFFF0)
      return fail(name + " on the last frame leaves no frame for the release");
    if (name == "down" || name == "move" || name == "tap") {
      if (!want(2)) return fail(name + " takes X Y");
      if (!ParseNumber(w[2], -32768, 32767, a) || !ParseNumber(w[3], -32768, 32767, b))
        return fail("bad coordinate");
      const int32_t x = static_cast<int32_t>(a), y = static_cast<int32_t>(b);
      if (name == "move") {
        events.push_back({f, ScriptEvent::kMove, x, y});
      } else {
        events.push_back({f, ScriptEvent::kDown, x, y});
        if (name == "tap") events.push_back({f + 1, ScriptEvent::kUp, x, y});
      }
    } else if (name == "up" || name == "quit") {
      if (!want(0)) return fail(name + " takes no arguments");
      events.push_back({f, name == "up" ? ScriptEvent::kUp : ScriptEvent::kQuit, 0, 0});
    } else if (name == "keydown" || name == "keyup" || name == "key") {
      if (!want(1)) return fail(name + " takes CODE");
      if (!ParseNumber(w[2], 0, 255, a)) return fail("key code must be 0..255");
      const int32_t code = static_cast<int32_t>(a);
      if (name == "keyup") {
        events.push_back({f, ScriptEvent::kKeyUp, code, 0});
      } else {
        events.push_back({f, ScriptEvent::kKeyDown, code, 0});
        if (name == "key") events.push_back({f + 1, ScriptEvent::kKeyUp, code, 0});
      }
    } else if (name == "focus") {
      if (!want(1) || !ParseNumber(w[2], 0, 1, a)) return fail("focus takes 0 or 1");
      events.push_back({f, ScriptEvent::kFocus, static_cast<int32_t>(a), 0});
    } else if (name == "tick") {
      if (!want(1) || !ParseNumber(w[2], 0, 0x7FFFFFFF, a)) return fail("tick takes MS >= 0");
      events.push_back({f, ScriptEvent::kTick, static_cast<int32_t>(a), 0});
    } else {
      return fail("unknown event '" + name + "'");
    }
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const ScriptEvent& l, const ScriptEvent& r) { return l.frame < r.frame; });
  return true;
}

bool LoadInputScript(const std::string& path, std::vector<ScriptEvent>& events,
                     std::string& error) {
  // A folder opens as a stream that reads nothing: it would pass for an
  // empty script.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = "the input script " + path + " is a folder";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the input script " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string why;
  if (!ParseInputScript(text.str(), events, why)) {
    error = path + ": " + why;
    return false;
  }
  return true;
}

std::string FormatScriptEvent(const ScriptEvent& e) {
  std::string s = std::to_string(e.frame) + " ";
  switch (e.kind) {
    case ScriptEvent::kDown: return s + "down " + std::to_string(e.a) + " " + std::to_string(e.b);
    case ScriptEvent::kMove: return s + "move " + std::to_string(e.a) + " " + std::to_string(e.b);
    case ScriptEvent::kUp: return s + "up";
    case ScriptEvent::kKeyDown: return s + "keydown " + std::to_string(e.a);
    case ScriptEvent::kKeyUp: return s + "keyup " + std::to_string(e.a);
    case ScriptEvent::kFocus: return s + "focus " + std::to_string(e.a);
    case ScriptEvent::kTick: return s + "tick " + std::to_string(e.a);
    case ScriptEvent::kQuit: return s + "quit";
  }
  return s;
}

}  // namespace platform
