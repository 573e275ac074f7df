// Scripted input: one event a line, "FRAME EVENT ARGS", '#' starts a comment.
// FRAME is the number of armlet calls made before the event is delivered.
//   down X Y | move X Y | up | tap X Y | keydown CODE | keyup CODE | key CODE
//   focus 0|1 | tick MS | quit
// tap and key expand to a down at FRAME and an up at FRAME + 1. Every event
// but tick becomes the window message the host's window procedure expects;
// tick sets the headless tick step from that frame on.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct ScriptEvent {
  enum Kind : uint8_t { kDown, kMove, kUp, kKeyDown, kKeyUp, kFocus, kTick, kQuit };
  uint32_t frame;
  Kind kind;
  int32_t a;  // x, key code, focus flag or tick step
  int32_t b;  // y
};

// Parses a whole script into events ordered by frame (stable within a
// frame). On a malformed line returns false with "line N: reason".
bool ParseInputScript(const std::string& text, std::vector<ScriptEvent>& events,
                      std::string& error);

// Reads and parses a script file; errors name the file and the line.
bool LoadInputScript(const std::string& path, std::vector<ScriptEvent>& events,
                     std::string& error);

// One script line for an event, without the newline ("12 down 40 84").
std::string FormatScriptEvent(const ScriptEvent& event);

}  // namespace platform
