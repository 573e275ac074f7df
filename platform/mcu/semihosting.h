// Semihosting: the calls by which a program on the board (or under
// qemu-system-arm with -semihosting) reaches the files and console of the
// machine it is debugged from. The board's C library system calls
// (system_calls.cpp) are built on these; the fault report uses them
// directly, since it may not touch the C library.
#pragma once
#include <cstddef>
#include <cstdint>

namespace board {

// One semihosting operation (BKPT 0xAB): r0 = operation, r1 = argument.
uintptr_t Semihost(uint32_t operation, const void* argument);

// The standard error stream of the host, written without the C library.
void HostErrorText(const char* text);
// Ends the program under the debugger with `status` as its exit status.
[[noreturn]] void HostExit(int status);
// The command line the debugger gives the program, split at spaces (a
// double-quoted part keeps its spaces) into at most `capacity` words kept
// in `buffer`. Returns the word count (argv[0]
// included; 0 when the debugger gives none).
int HostCommandLine(char* buffer, size_t bytes, char** argv, int capacity);

}  // namespace board
