// armlethost's program (raw_armlet.h): "Armlet.raw" loaded into the data
// block and entered at its first byte. Host shell: the standard library and
// the platform layer's memory; the armlet only through ArmletEnv and the
// image's entry.
#include "host/raw_armlet.h"

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include "formats/raw_trailer.h"
#include "host/report.h"
#include "platform/machine/wide_text.h"

using namespace tessalo;

namespace host {

using namespace platform;

namespace {

constexpr long kSeekSet = 0, kSeekEnd = 2;
constexpr int32_t kGuardBytes = 4;
// The image's own data (tables, vector constants) is laid out for a start on
// a 64-byte boundary, as the image build checks; a start on a mere 4-byte
// boundary would fault on the first aligned vector load. The padding before
// ArmletEnv therefore reaches the next address that puts the image on such a
// boundary (up to 63 bytes instead of up to 3), and the block is that much
// larger. The armlet never sees the padding.
constexpr uintptr_t kImageAlignment = kRawImageAlignment;
constexpr int32_t kAlignmentExtra = static_cast<int32_t>(kImageAlignment) - 4;
constexpr int32_t kNoMemory = 1, kMisaligned = 2, kNoImage = 11, kNoPak = 12;
constexpr int32_t kDamagedImage = kRawImageDamaged, kForeignImage = kRawImageForeign;

// The length of an open file; the position is back at the start. -1 when
// the file cannot tell.
long FileLength(Platform& p, File file) {
  if (p.FileSeek(file, 0, kSeekEnd) != 0) return -1;
  const long length = p.FileTell(file);
  if (p.FileSeek(file, 0, kSeekSet) != 0) return -1;
  return length;
}

void Tell(const char* what) { std::fprintf(stderr, "Tessalo host: %s\n", what); }

// The image's code once loaded, for telling where a fault lies.
const uint8_t* g_code = nullptr;
uint32_t g_codeLength = 0;

// The file's path in the install folder, for the diagnostic lines.
std::string InstallPath(const Host& host, const char* name) {
  return platform::WideToUtf8(std::u16string(host.installFolder, size_t(host.installFolderLength))) +
         name;
}

// Says why the load refused, naming the file, and hands back the code.
int32_t Refuse(const Host& host, const char* name, const std::string& why, int32_t code) {
  std::fprintf(stderr, "Tessalo host: %s: %s\n", InstallPath(host, name).c_str(), why.c_str());
  return code;
}

}  // namespace

const char* RawHostErrorText(int32_t code) {
  switch (code) {
    case 1: return "failed to allocate application memory";
    case 2: return "A 32 bit ptr is not 4 bytes aligned";
    case kRawImageDamaged: return "Damaged raw file in ";
    case kRawImageForeign: return "Raw file for another processor in ";
    case 4: return "Cannot create application window";
    case 10: return "Armlet requested an invalid window size";
    case 11: return "Failed to load raw file in ";
    case 12: return "Failed to load pak file in ";
    default: return "Undefined error";
  }
}

int32_t LoadRawData(Host& host) {
  Platform& p = host.platform;
  File image = OpenInstallFile(host, u"Armlet.raw", "rb");
  if (image == nullptr) return Refuse(host, "Armlet.raw", "cannot be opened", kNoImage);
  File pak = OpenInstallFile(host, u"Data.pak", "rb");
  if (pak == nullptr) {
    p.FileClose(image);
    return Refuse(host, "Data.pak", "cannot be opened", kNoPak);
  }
  const long imageLength = FileLength(p, image);
  const long pakLength = FileLength(p, pak);
  const auto closeBoth = [&](int32_t code) {
    p.FileClose(image);
    p.FileClose(pak);
    return code;
  };
  if (imageLength < 0) return Refuse(host, "Armlet.raw", "its length cannot be told", closeBoth(kNoImage));
  if (pakLength < 0) return Refuse(host, "Data.pak", "its length cannot be told", closeBoth(kNoPak));
  // Every address in the block is a 32-bit field and pakSize is a signed
  // 32-bit length: a block that cannot be described there cannot be held.
  constexpr long kExtra = long{kDataBlockExtra} + kAlignmentExtra;
  if (imageLength > INT32_MAX - kExtra || pakLength > INT32_MAX - kExtra - imageLength) {
    return Refuse(host, "Armlet.raw",
                  "with Data.pak " + std::to_string(imageLength + pakLength) +
                      " bytes, more than 32-bit addresses can describe",
                  closeBoth(kNoMemory));
  }
  const size_t size = static_cast<size_t>(pakLength) + static_cast<size_t>(imageLength) +
                      static_cast<size_t>(kExtra);
  void* block = p.VirtualAlloc(size);
  if (block != nullptr && !FitsAddressField(block, size)) {
    Tell("the data block does not lie below 4 GiB");
    p.VirtualFree(block);
    block = nullptr;
  }
  if (block == nullptr) {
    return Refuse(host, "Armlet.raw",
                  "no data block of " + std::to_string(size) + " bytes for it and Data.pak",
                  closeBoth(kNoMemory));
  }
  host.block = block;
  host.blockSize = size;

  uint8_t* const start = static_cast<uint8_t*>(block);
  if (pakLength != 0 && p.FileRead(start, static_cast<size_t>(pakLength), 1, pak) != 1) {
    return Refuse(host, "Data.pak", "cannot be read", closeBoth(kNoPak));
  }
  const uintptr_t imageAt =
      (reinterpret_cast<uintptr_t>(start + pakLength) + sizeof(ArmletEnv) + kImageAlignment - 1) &
      ~(kImageAlignment - 1);
  ArmletEnv* env = PlaceArmletEnv(reinterpret_cast<void*>(imageAt - sizeof(ArmletEnv)));
  uint8_t* const code = reinterpret_cast<uint8_t*>(env) + sizeof(ArmletEnv);
  env->armletImage = EnvAddress(code);
  if (pakLength != 0) {
    env->pakData = EnvAddress(start);
    env->pakSize = static_cast<int32_t>(pakLength);
  }
  // An empty image delivers no item and is refused like an unreadable one:
  // there would be no instruction at the entry.
  if (p.FileRead(code, static_cast<size_t>(imageLength), 1, image) != 1) {
    return Refuse(host, "Armlet.raw", imageLength == 0 ? "empty" : "cannot be read",
                  closeBoth(kNoImage));
  }
  closeBoth(0);
  if (imageLength % 4 != 0) {
    return Refuse(host, "Armlet.raw",
                  std::to_string(imageLength) + " bytes long, not a multiple of 4", kMisaligned);
  }
  // Nothing runs unless the file is the whole image its trailer describes:
  // a truncated, zeroed or foreign file would otherwise crash at its first
  // instruction without a word. The trailer is not part of the code; the
  // guard and the working memory follow the code.
  uint32_t codeLength = 0, machine = 0;
  const formats::RawTrailerCheck check =
      formats::CheckRawTrailer(code, static_cast<size_t>(imageLength), codeLength, machine);
  if (check != formats::RawTrailerCheck::kWhole) {
    return Refuse(host, "Armlet.raw", std::string("damaged: ") + formats::RawTrailerCheckText(check),
                  kDamagedImage);
  }
  // Code for another processor would crash at its first instruction.
  if (machine != formats::kHostMachine) {
    return Refuse(host, "Armlet.raw",
                  "code for " + formats::MachineName(machine) + "; this host runs " +
                      formats::MachineName(formats::kHostMachine),
                  kForeignImage);
  }
  // The instructions arrived as data: on ARM the instruction side must be
  // told before they run (nothing to do on x86-64).
  __builtin___clear_cache(reinterpret_cast<char*>(code), reinterpret_cast<char*>(code + codeLength));
  uint8_t* const guard = code + codeLength;
  std::memset(guard, 0, kGuardBytes);
  uint8_t* const work = guard + kGuardBytes;
  env->firstCall = 1;
  env->workMemory = EnvAddress(work);
  env->hostWord36 = 64;
  host.env = env;
  g_code = code;
  g_codeLength = codeLength;
  return 0;
}

int32_t CallImageEntry(uintptr_t entry, ArmletEnv* env) {
  using Entry = int32_t (*)(uintptr_t image, ArmletEnv* env);
  return reinterpret_cast<Entry>(entry)(entry, env);
}

// ---- The call of the image, contained ----
//
// The image is code the host did not compile: a fault in it (a bad address,
// an undefined instruction, a trap, a division by zero) must end the run
// with a report, not take the host down without its outputs, and a call
// that never returns must end too. While the image runs, the fault signals
// and a per-thread timer's signal go to one handler (on a stack of its own,
// so that a runaway recursion can be reported too), which notes what
// happened and where and jumps back to the call; the image is not called
// again. A fault signal outside a call gets its default action, as if
// nothing were installed.

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGILL, SIGBUS, SIGFPE, SIGTRAP};
constexpr int kTimerSignal = SIGALRM;

sigjmp_buf g_escape;
volatile sig_atomic_t g_calling = 0;
volatile sig_atomic_t g_caught = 0;
volatile uintptr_t g_faultAt = 0;       // the instruction's address
volatile uintptr_t g_faultAddress = 0;  // the address a memory fault names
bool g_handlersInstalled = false;
timer_t g_timer{};
bool g_timerMade = false;
alignas(16) uint8_t g_signalStack[64 * 1024];

uintptr_t InstructionAddress(const void* context) {
  const ucontext_t* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.pc);
#elif defined(__arm__)
  return static_cast<uintptr_t>(uc->uc_mcontext.arm_pc);
#else
  (void)uc;
  return 0;
#endif
}

void OnImageSignal(int number, siginfo_t* info, void* context) {
#if defined(__x86_64__)
  // Code that switched on alignment checking would have the host fault on
  // its first unaligned access: off again, before anything else runs.
  asm volatile("pushfq\n\tandl $~0x40000, (%%rsp)\n\tpopfq" ::: "memory", "cc");
#endif
  if (!g_calling) {
    if (number == kTimerSignal) return;  // a limit that ran out as the call returned
    // The host's own fault: the default action, as without this handler
    // (raised again, it is delivered once the handler returns).
    signal(number, SIG_DFL);
    raise(number);
    return;
  }
  g_calling = 0;
  g_caught = number;
  g_faultAt = InstructionAddress(context);
  g_faultAddress = reinterpret_cast<uintptr_t>(info->si_addr);
  siglongjmp(g_escape, 1);
}

// Installs the handler and makes the timer, once per process. false (told)
// when the limit cannot be kept; faults are contained all the same.
bool PrepareContainment() {
  if (g_handlersInstalled) return g_timerMade;
  g_handlersInstalled = true;
  stack_t stack{};
  stack.ss_sp = g_signalStack;
  stack.ss_size = sizeof g_signalStack;
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_sigaction = OnImageSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (const int number : kFaultSignals) sigaction(number, &action, nullptr);
  sigaction(kTimerSignal, &action, nullptr);
  // The timer's signal goes to this thread, the one that calls the image.
  sigevent event{};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = kTimerSignal;
  event._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
  g_timerMade = timer_create(CLOCK_MONOTONIC, &event, &g_timer) == 0;
  if (!g_timerMade) Tell("no timer for the armlet call limit: a hung call will not be stopped");
  return g_timerMade;
}

void ArmTimer(uint32_t seconds) {
  itimerspec limit{};
  limit.it_value.tv_sec = static_cast<time_t>(seconds);
  timer_settime(g_timer, 0, &limit, nullptr);
}

const char* SignalName(int number) {
  switch (number) {
    case SIGSEGV: return "SIGSEGV (invalid memory access)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGFPE: return "SIGFPE (arithmetic fault)";
    case SIGTRAP: return "SIGTRAP (trap)";
    default: return "a signal";
  }
}

std::string Hex(uintptr_t v) {
  char text[2 + 16 + 1];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(v));
  return text;
}

// Where an instruction lies: an offset into the image's code, or outside it.
std::string CodePlace(uintptr_t at) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(g_code);
  if (at >= start && at - start < g_codeLength) return "at code offset " + Hex(at - start);
  return "at " + Hex(at) + ", outside the image's code";
}

}  // namespace

bool CallRawArmlet(Host& host) {
  const bool first = host.env->firstCall != 0;
  const bool limited = PrepareContainment() && host.callLimitSeconds != 0;
  if (sigsetjmp(g_escape, 1) == 0) {
    g_calling = 1;
    if (limited) ArmTimer(host.callLimitSeconds);
    CallImageEntry(host.env->armletImage, host.env);
    g_calling = 0;
    if (limited) ArmTimer(0);
    if (first) CheckArmletStarted(*host.env);
    return true;
  }
  if (limited) ArmTimer(0);
  const std::string image = InstallPath(host, "Armlet.raw");
  if (g_caught == kTimerSignal) {
    host.callFailure = image + ": a call did not return within " +
                       std::to_string(host.callLimitSeconds) + " s (hung), stopped " +
                       CodePlace(g_faultAt);
  } else {
    host.callFailure = image + ": " + SignalName(g_caught) + " " + CodePlace(g_faultAt);
    if (g_caught == SIGSEGV || g_caught == SIGBUS) {
      host.callFailure += ", address " + Hex(g_faultAddress);
    }
  }
  std::fprintf(stderr, "Tessalo host: %s; the run is stopped\n", host.callFailure.c_str());
  return false;
}

void ReleaseVirtualBlock(Host& host) {
  host.platform.VirtualFree(host.block);
  host.block = nullptr;
  host.env = nullptr;
}

const HostProgram kRawArmletProgram = {LoadRawData, CallRawArmlet, ReleaseVirtualBlock,
                                       RawHostErrorText,
                                       {kNoImage, kNoPak, kDamagedImage, kForeignImage}};

}  // namespace host
