// What a board supplies to the bare-metal platform, and what the platform's
// start-up code gives every board. A port to a real board implements the
// functions under "board port" (emulator_board.cpp is the worked example,
// for qemu-system-arm's mps2-an500) and keeps the rest.
#pragma once
#include <cstddef>
#include <cstdint>

namespace board {

// ---- Board port ----

// The core clock, for the SysTick millisecond tick.
extern const uint32_t kCoreClockHz;

// The board's set-up before the program starts (clocks, panel, touch
// controller), called once with the C library ready.
void BoardInit();

// Shows a finished frame: 240 x 320 RGB565 pixels, upright, row by row
// from the top left. The panel driver sends them out (on SPI, a 240 x 320
// window written in one burst); it may keep the pointer only until it
// returns.
void BoardShowFrame(const uint16_t* upright);

// Input since the last call, one event at a time: a press or release of a
// button (its virtual-key code: arrows 37..40, the hardware buttons
// 0xC1..0xC4) or the touch panel (x, y in back-buffer pixels). false when
// nothing is waiting.
struct InputEvent {
  enum Kind : uint8_t { kKeyDown, kKeyUp, kTouchDown, kTouchMove, kTouchUp };
  Kind kind;
  uint8_t key;
  int16_t x, y;
};
bool BoardPollInput(InputEvent& event);

// The command line the program starts with, as argc/argv (argv[0] is the
// program name). A board with no debugger attached gives none: the program
// then runs the demo as it would on the handheld.
int BoardCommandLine(char** argv, int capacity);

// Where files live: the settings file "\Program Files\Tessalo\Tessalo.cfg"
// under the device folder, and the command line's input script and frame
// hashes. On the emulator these are files of the host, through the C
// library's system calls over semihosting (semihosting.cpp); a board keeps
// them in its own store by implementing those calls (open, read, write,
// lseek, fstat, close, rename, unlink) over it.

// Ends the program with an exit status (to the debugger under emulation; a
// board may restart). Never returns.
[[noreturn]] void BoardExit(int status);

// ---- Given by the platform to every board (startup.cpp) ----

// Milliseconds and nanoseconds since start, from SysTick (the nanoseconds
// in steps of one core clock cycle).
uint32_t BoardMilliseconds();
uint64_t BoardNanoseconds();

// The deepest the program's stack has gone since start, in bytes (the
// stack is filled with a pattern at start and its untouched part counted).
size_t StackHighWater();
// The bytes of the stack, and of the heap the C library can take.
size_t StackSize();
size_t HeapSize();

// Fault reporting: a named fault and its address on standard error, then
// BoardExit with a status that says what it was (startup.cpp).
[[noreturn]] void ReportFault(const char* kind, uint32_t address, uint32_t pc, int status);

}  // namespace board
