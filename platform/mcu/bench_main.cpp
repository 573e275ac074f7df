// A benchmark program of the desktop (its main() renamed BenchMain at
// compile time) as firmware: the benchmark runs, then the board says how
// long the whole run took on the core clock, to the nanosecond. Under
// qemu-system-arm with -icount shift=0 a nanosecond is one instruction, so
// two runs of different lengths give the instructions per frame, as two
// whole-process callgrind runs do on the desktop.
#include <cstdio>

#include "platform/mcu/board.h"

int BenchMain(int argc, char** argv);

int main(int argc, char** argv) {
  const int status = BenchMain(argc, argv);
  std::printf("board: the run took %llu ns of the core clock\n",
              static_cast<unsigned long long>(board::BoardNanoseconds()));
  std::fflush(stdout);
  return status;
}
