// The board port for qemu-system-arm's mps2-an500 (a Cortex-M7 at 25 MHz):
// the worked example of board.h. The emulator has no panel and no buttons:
// a frame is kept in the platform's picture (hashed, timed) and input comes
// from the input script; the command line, files and exit status go
// through semihosting to the machine running the emulator.
#include "platform/mcu/board.h"
#include "platform/mcu/semihosting.h"

namespace board {

const uint32_t kCoreClockHz = 25000000;

void BoardInit() {}

void BoardShowFrame(const uint16_t*) {}

bool BoardPollInput(InputEvent&) { return false; }

int BoardCommandLine(char** argv, int capacity) {
  static char line[1024];
  return HostCommandLine(line, sizeof line, argv, capacity);
}

void BoardExit(int status) { HostExit(status); }

}  // namespace board
