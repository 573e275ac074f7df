// An input script of arbitrary bytes through the platform's parser. A
// script it accepts gives events ordered by frame whose fields lie in their
// ranges, and the events written back as script lines parse to the same
// events again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/machine/input_script.h"

namespace {
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}
using platform::ScriptEvent;

bool SameEvent(const ScriptEvent& x, const ScriptEvent& y) {
  if (x.frame != y.frame || x.kind != y.kind) return false;
  switch (x.kind) {
    case ScriptEvent::kDown:
    case ScriptEvent::kMove: return x.a == y.a && x.b == y.b;
    case ScriptEvent::kKeyDown:
    case ScriptEvent::kKeyUp:
    case ScriptEvent::kFocus:
    case ScriptEvent::kTick: return x.a == y.a;
    default: return true;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<ScriptEvent> events;
  std::string error;
  if (!platform::ParseInputScript(text, events, error)) {
    if (error.rfind("line ", 0) != 0) Fail("error without its line");
    return 0;
  }
  std::string again;
  for (size_t i = 0; i < events.size(); ++i) {
    const ScriptEvent& e = events[i];
    if (i > 0 && events[i - 1].frame > e.frame) Fail("events out of order");
    switch (e.kind) {
      case ScriptEvent::kDown:
      case ScriptEvent::kMove:
        if (e.a < -32768 || e.a > 32767 || e.b < -32768 || e.b > 32767) Fail("coordinate");
        break;
      case ScriptEvent::kKeyDown:
      case ScriptEvent::kKeyUp:
        if (e.a < 0 || e.a > 255) Fail("key code");
        break;
      case ScriptEvent::kFocus:
        if (e.a != 0 && e.a != 1) Fail("focus flag");
        break;
      case ScriptEvent::kTick:
        if (e.a < 0) Fail("tick step");
        break;
      case ScriptEvent::kUp:
      case ScriptEvent::kQuit:
        break;
      default:
        Fail("event kind");
    }
    again += platform::FormatScriptEvent(e) + "\n";
  }
  std::vector<ScriptEvent> reparsed;
  if (!platform::ParseInputScript(again, reparsed, error)) Fail("written script does not parse");
  if (reparsed.size() != events.size()) Fail("written script: event count");
  for (size_t i = 0; i < events.size(); ++i)
    if (!SameEvent(events[i], reparsed[i])) Fail("written script: other events");
  return 0;
}
