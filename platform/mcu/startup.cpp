// Start-up of the bare-metal platform on a Cortex-M7: the vector table,
// the reset handler (static data copied from flash, the rest zeroed, the
// program's stack filled with a pattern), the memory protection unit (flash
// read-only, RAM not executable, a guard below the stack, the emulator's
// larger memories cut down to the board's), the fault handlers with their
// named reports, and SysTick as the millisecond tick. Board side: the C
// library is used only once it is started, and never by the fault report.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/mcu/board.h"
#include "platform/mcu/semihosting.h"

extern "C" {
extern uint32_t __data_load[], __data_start[], __data_end[], __bss_start[], __bss_end[];
extern uint32_t __stack_bottom[], __stack_top[], __heap_start[], __heap_end[];
void __libc_init_array();
void __libc_fini_array();
void BoardOpenStandardStreams();
int main(int argc, char** argv);
[[noreturn]] void BoardStart();
[[noreturn]] void BoardFault(const uint32_t* frame, uint32_t excReturn);
void BoardSysTick();
// The C library's init and fini hooks and the handle of static
// destructors, which the start files of a hosted program would give.
void _init() {}
void _fini() {}
void* __dso_handle = &__dso_handle;
}

namespace {

// ---- System control registers of the Cortex-M7 ----
template <uintptr_t address>
struct Register {
  static volatile uint32_t& at() { return *reinterpret_cast<volatile uint32_t*>(address); }
};
using Icsr = Register<0xE000ED04>;
using Ccr = Register<0xE000ED14>;
using Shcsr = Register<0xE000ED24>;
using Cfsr = Register<0xE000ED28>;
using Hfsr = Register<0xE000ED2C>;
using Mmfar = Register<0xE000ED34>;
using Bfar = Register<0xE000ED38>;
using SysTickCtrl = Register<0xE000E010>;
using SysTickLoad = Register<0xE000E014>;
using SysTickValue = Register<0xE000E018>;
using MpuType = Register<0xE000ED90>;
using MpuCtrl = Register<0xE000ED94>;
using MpuNumber = Register<0xE000ED98>;
using MpuBase = Register<0xE000ED9C>;
using MpuAttributes = Register<0xE000EDA0>;

constexpr uint32_t kStackFill = 0x5AC3A53Cu;
// Addresses below the program's stack that the MPU refuses: a stack that
// runs over its bottom faults there, frames of up to 1 MiB included.
constexpr uint32_t kGuardStart = 0x1FF00000u, kGuardEnd = 0x20000000u;

volatile uint32_t g_milliseconds = 0;

// ---- MPU (PMSAv7 regions: base aligned to its power-of-two size) ----

enum Access : uint32_t {
  kNoAccess = 0u << 24,
  kReadWrite = 3u << 24,
  kReadOnly = 6u << 24,
};
constexpr uint32_t kExecuteNever = 1u << 28;
constexpr uint32_t kNormalWriteBack = 1u << 17 | 1u << 16;  // TEX 0, C 1, B 1

constexpr uint32_t SizeField(uint32_t log2Bytes) { return (log2Bytes - 1) << 1; }

struct Region {
  uint32_t base;
  uint32_t log2Bytes;
  uint32_t attributes;
};

// Later regions win where they overlap earlier ones. The map outside them is
// the processor's default one (peripherals, system registers).
constexpr Region kRegions[] = {
    {0x00000000u, 21, kReadOnly | kNormalWriteBack},                  // flash, 2 MiB
    {0x20000000u, 20, kReadWrite | kNormalWriteBack | kExecuteNever}, // RAM, 1 MiB
    {kGuardStart, 20, kNoAccess | kExecuteNever},                     // the stack's guard
    {0x00200000u, 21, kNoAccess | kExecuteNever},  // the emulator's memory past the board's:
    {0x00400000u, 22, kNoAccess | kExecuteNever},  // the rest of its 4 MiB code memory and
    {0x20100000u, 20, kNoAccess | kExecuteNever},  // its alias, the rest of its 4 MiB RAM
    {0x20200000u, 21, kNoAccess | kExecuteNever},  // and that one's alias
    {0x20400000u, 22, kNoAccess | kExecuteNever},
};

void EnableMpu() {
  const uint32_t available = MpuType::at() >> 8 & 0xFF;
  uint32_t n = 0;
  for (const Region& r : kRegions) {
    if (n == available) break;
    MpuNumber::at() = n++;
    MpuBase::at() = r.base;
    MpuAttributes::at() = r.attributes | SizeField(r.log2Bytes) | 1u;
  }
  // The default map beneath the regions for privileged code (the program
  // runs privileged), the MPU on in the fault handlers too.
  MpuCtrl::at() = 1u << 2 | 1u;
  asm volatile("dsb\n isb" ::: "memory");
}

// ---- Fault report, without the C library ----

void AppendText(char*& at, const char* text) {
  while (*text != 0) *at++ = *text++;
}

void AppendHex(char*& at, uint32_t value) {
  AppendText(at, "0x");
  for (int shift = 28; shift >= 0; shift -= 4) *at++ = "0123456789abcdef"[value >> shift & 15];
}

bool InGuard(uint32_t address) { return address >= kGuardStart && address < kGuardEnd; }

}  // namespace

namespace board {

void ReportFault(const char* kind, uint32_t address, uint32_t pc, int status) {
  char text[160];
  char* at = text;
  AppendText(at, "fault: ");
  AppendText(at, kind);
  AppendText(at, " at address ");
  AppendHex(at, address);
  AppendText(at, ", pc ");
  if (pc != 0) {
    AppendHex(at, pc);
  } else {
    AppendText(at, "unknown");
  }
  AppendText(at, "\n");
  *at = 0;
  HostErrorText(text);
  BoardExit(status);
}

uint32_t BoardMilliseconds() { return g_milliseconds; }

uint64_t BoardNanoseconds() {
  const uint32_t reload = SysTickLoad::at() + 1;
  uint32_t ms, value;
  do {  // a SysTick between the two reads starts over
    ms = g_milliseconds;
    value = SysTickValue::at();
  } while (ms != g_milliseconds);
  return uint64_t{ms} * 1000000 + uint64_t{reload - 1 - value} * 1000000 / reload;
}

size_t StackSize() {
  return reinterpret_cast<uintptr_t>(__stack_top) - reinterpret_cast<uintptr_t>(__stack_bottom);
}

size_t HeapSize() {
  return reinterpret_cast<uintptr_t>(__heap_end) - reinterpret_cast<uintptr_t>(__heap_start);
}

size_t StackHighWater() {
  const uint32_t* p = __stack_bottom;
  while (p < __stack_top && *p == kStackFill) ++p;
  return reinterpret_cast<uintptr_t>(__stack_top) - reinterpret_cast<uintptr_t>(p);
}

}  // namespace board

// ---- Handlers ----

// The faults name what happened from the fault status registers. The
// program runs on the process stack, the handlers on the main stack, so a
// program stack that ran into its guard can still be reported.
void BoardFault(const uint32_t* frame, uint32_t excReturn) {
  const uint32_t exception = Icsr::at() & 0x1FF;
  const uint32_t cfsr = Cfsr::at();
  const uint32_t mmfar = Mmfar::at(), bfar = Bfar::at();
  const bool stackingFailed = (cfsr & (1u << 4 | 1u << 12)) != 0;  // MSTKERR, STKERR
  const bool onProcessStack = (excReturn & 4) != 0;
  const uint32_t pc = stackingFailed ? 0 : frame[6];
  const uint32_t sp = reinterpret_cast<uint32_t>(frame);
  const bool mmarValid = (cfsr & 1u << 7) != 0, bfarValid = (cfsr & 1u << 15) != 0;
  constexpr int kSegv = 128 + 11, kBus = 128 + 7, kIll = 128 + 4, kFpe = 128 + 8;
  if (onProcessStack && (InGuard(sp) || (mmarValid && InGuard(mmfar)) || (bfarValid && InGuard(bfar))))
    board::ReportFault("stack overflow into its guard", mmarValid ? mmfar : sp, pc, kSegv);
  if (cfsr & 1u << 25) board::ReportFault("usage fault, divide by zero", pc, pc, kFpe);
  if (cfsr & 1u << 24) board::ReportFault("usage fault, unaligned access", pc, pc, kBus);
  if (cfsr & 1u << 16) board::ReportFault("usage fault, undefined instruction", pc, pc, kIll);
  if (cfsr & 1u << 17) board::ReportFault("usage fault, invalid state", pc, pc, kIll);
  if (cfsr & 1u << 18) board::ReportFault("usage fault, invalid return", pc, pc, kIll);
  if (cfsr & 1u << 19) board::ReportFault("usage fault, no coprocessor", pc, pc, kIll);
  if (cfsr & 1u << 0) board::ReportFault("memory protection fault, instruction fetch", pc, pc, kSegv);
  if (cfsr & 1u << 1)
    board::ReportFault("memory protection fault, data access", mmarValid ? mmfar : 0, pc, kSegv);
  if (cfsr & (1u << 3 | 1u << 4))
    board::ReportFault("memory protection fault, exception stacking", sp, pc, kSegv);
  if (cfsr & 1u << 8) board::ReportFault("bus fault, instruction fetch", pc, pc, kBus);
  if (cfsr & (1u << 9 | 1u << 10))
    board::ReportFault("bus fault, data access", bfarValid ? bfar : 0, pc, kBus);
  if (cfsr & (1u << 11 | 1u << 12)) board::ReportFault("bus fault, exception stacking", sp, pc, kBus);
  if (exception == 3)
    board::ReportFault((Hfsr::at() & 2) != 0 ? "hard fault, vector table read" : "hard fault", pc,
                       pc, kSegv);
  board::ReportFault(exception == 2 ? "non-maskable interrupt" : "unexpected interrupt", exception,
                     pc, 128 + 6);
}

void BoardSysTick() { g_milliseconds = g_milliseconds + 1; }

// The reset handler runs on the main stack (the vector table's first word);
// it moves the program to the process stack before anything else.
void BoardStart() {
  const uint32_t* from = __data_load;
  for (uint32_t* to = __data_start; to < __data_end;) *to++ = *from++;
  for (uint32_t* p = __bss_start; p < __bss_end; ++p) *p = 0;
  uint32_t* sp;
  asm volatile("mov %0, sp" : "=r"(sp));
  for (uint32_t* p = __stack_bottom; p < sp - 64; ++p) *p = kStackFill;

  EnableMpu();
  // MemManage, BusFault and UsageFault reported as themselves, division by
  // zero a fault instead of a quiet 0.
  Shcsr::at() |= 1u << 16 | 1u << 17 | 1u << 18;
  Ccr::at() |= 1u << 4;
  SysTickLoad::at() = board::kCoreClockHz / 1000 - 1;
  SysTickValue::at() = 0;
  SysTickCtrl::at() = 1u << 2 | 1u << 1 | 1u;  // core clock, interrupt, on

  BoardOpenStandardStreams();
  // Static destructors at exit, as a hosted program's start files arrange;
  // exit also flushes the C library's streams before BoardExit (_exit).
  std::atexit(__libc_fini_array);
  __libc_init_array();
  board::BoardInit();
  char* argv[32] = {};
  const int argc = board::BoardCommandLine(argv, 31);
  std::exit(main(argc, argv));
}

// The vector table: the main stack's top, then the handlers. Faults share
// one entry that finds the stack the exception frame was pushed on.
asm(R"(
  .syntax unified
  .thumb
  .section .vectors, "a", %progbits
  .global BoardVectors
BoardVectors:
  .word __handler_stack_top
  .word BoardReset
  .word BoardFaultEntry   /* NMI */
  .word BoardFaultEntry   /* HardFault */
  .word BoardFaultEntry   /* MemManage */
  .word BoardFaultEntry   /* BusFault */
  .word BoardFaultEntry   /* UsageFault */
  .word 0, 0, 0, 0
  .word BoardFaultEntry   /* SVCall */
  .word BoardFaultEntry   /* DebugMonitor */
  .word 0
  .word BoardFaultEntry   /* PendSV */
  .word BoardSysTick
  .rept 64
  .word BoardFaultEntry   /* external interrupts: none is enabled */
  .endr

  .text
  .global BoardReset
  .type BoardReset, %function
  .thumb_func
BoardReset:
  ldr r0, =__stack_top
  msr psp, r0
  movs r0, #2             /* thread mode on the process stack */
  msr control, r0
  isb
  bl BoardStart

  .global BoardFaultEntry
  .type BoardFaultEntry, %function
  .thumb_func
BoardFaultEntry:
  tst lr, #4
  ite eq
  mrseq r0, msp
  mrsne r0, psp
  mov r1, lr
  b BoardFault
)");
