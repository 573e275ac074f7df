// A firmware that faults on purpose, for the test of the named fault
// reports: fault_test KIND, KIND one of
//   stack      a recursion that runs the stack into its guard
//   flash      a write into flash (read-only)
//   unmapped   a read from an address the board does not have
//   undefined  an undefined instruction
//   divide     an integer division by zero
//   execute    a jump into RAM (not executable)
// Each ends with the fault's report on standard error and a non-zero exit.
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

volatile uint32_t g_sink;

// Each level keeps a block on the stack that the next one reads, so the
// recursion is neither a loop nor a tail call.
uint32_t Deeper(uint32_t n) {
  if (n == UINT32_MAX) return 0;  // never: the guard is reached first
  volatile uint32_t block[64];
  for (uint32_t i = 0; i < 64; ++i) block[i] = n + i;
  return Deeper(n + 1) + block[n % 64];
}

int Fault(const char* kind) {
  if (std::strcmp(kind, "stack") == 0) return static_cast<int>(Deeper(0));
  if (std::strcmp(kind, "flash") == 0) {
    *reinterpret_cast<volatile uint32_t*>(0x00001000) = 1;
  } else if (std::strcmp(kind, "unmapped") == 0) {
    g_sink = *reinterpret_cast<volatile uint32_t*>(0x30000000);
  } else if (std::strcmp(kind, "undefined") == 0) {
    asm volatile("udf #0");
  } else if (std::strcmp(kind, "divide") == 0) {
    volatile uint32_t zero = 0;
    g_sink = 7 / zero;
  } else if (std::strcmp(kind, "execute") == 0) {
    static uint16_t code[2] = {0x4770, 0x4770};  // bx lr, in RAM
    reinterpret_cast<void (*)()>(reinterpret_cast<uintptr_t>(code) | 1)();
  } else {
    std::fprintf(stderr, "fault_test: unknown fault %s\n", kind);
    return 2;
  }
  std::fprintf(stderr, "fault_test: no fault happened for %s\n", kind);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fault_test stack|flash|unmapped|undefined|divide|execute\n");
    return 2;
  }
  return Fault(argv[1]);
}
