// A raw image that goes wrong on purpose, as the first byte of "Data.pak"
// asks: 'S' reads through a bad address, 'I' runs an undefined instruction,
// 'T' runs a breakpoint, 'F' divides by zero (x86-64), 'B' makes a
// misaligned access with alignment checking on (x86-64), 'L' loops for
// ever, 'R' recurses without end; anything else asks for an ordinary quit.
// The first call only counts, so that the fault happens in a later frame
// of a running session.
#include <cstdint>

#include "runtime/armlet_env.h"

using namespace tessalo;

namespace {

volatile uint32_t g_sink = 0;
volatile uintptr_t g_badAddress = 16;      // nothing is mapped there
volatile uint32_t g_deepest = 0xFFFFFFFFu;  // deeper than any stack

[[gnu::noinline]] uint32_t Recurse(uint32_t depth) {
  volatile uint8_t frame[256];
  frame[0] = static_cast<uint8_t>(depth);
  if (depth == g_deepest) return frame[0];
  return Recurse(depth + 1) + frame[0];
}

[[gnu::noinline]] void GoWrong(uint8_t how) {
  switch (how) {
    case 'S': g_sink = *reinterpret_cast<volatile uint32_t*>(g_badAddress); break;
    case 'I': __builtin_trap();
    case 'T':
#if defined(__x86_64__)
      asm volatile("int3");
#elif defined(__aarch64__)
      asm volatile("brk #0");
#elif defined(__arm__)
      asm volatile("bkpt #0");
#endif
      break;
#if defined(__x86_64__)
    case 'F': {
      uint32_t quotient = 7, zero = 0;
      asm volatile("xorl %%edx, %%edx\n\tdivl %1" : "+a"(quotient) : "r"(zero) : "rdx");
      g_sink = quotient;
      break;
    }
    case 'B': {
      alignas(8) static uint8_t bytes[16];
      asm volatile(
          "pushfq\n\torl $0x40000, (%%rsp)\n\tpopfq\n\t"
          "movl 1(%0), %%eax\n\t"
          "pushfq\n\tandl $~0x40000, (%%rsp)\n\tpopfq"
          :
          : "r"(bytes)
          : "eax", "memory", "cc");
      break;
    }
#endif
    case 'L':
      for (;;) g_sink = g_sink + 1;
    case 'R': g_sink = Recurse(0); break;
    default: break;
  }
}

}  // namespace

extern "C" __attribute__((section(".text.armlet_entry"), used))
int32_t ArmletImageEntry(uintptr_t, ArmletEnv* env) {
  env->firstCall = 0;  // started: it needs no heap
  env->reserved56[4] += 1;
  if (env->reserved56[4] < 3) return 0;
  const uint8_t* pak = reinterpret_cast<const uint8_t*>(uintptr_t{env->pakData});
  GoWrong(env->pakSize > 0 ? pak[0] : 0);
  env->statusArmlet = kStatusQuit;
  return 0;
}
