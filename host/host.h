// The host shell of the device programs: start routine, window procedure,
// install folder, data and settings load, frame loop, end of run and error
// report. It talks to the machine only through platform::Platform and to the
// armlet only through ArmletEnv and the program's armlet call, so the same
// shell serves enginedemo (armlet linked in) and armlethost (raw image).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/registry_limits.h"
#include "host/identity.h"
#include "platform/platform.h"
#include "runtime/armlet_env.h"

namespace host {

using formats::kInstallFolderChars;
constexpr int kReportBytes = 512;

struct Host;

// What differs between the device programs.
struct HostProgram {
  int32_t (*LoadData)(Host& host);         // the HostError; on 0 `env` is ready
  // One call of the armlet entry; false when the call did not end as a
  // call (the code faulted or did not return in time), with the report's
  // text in host.callFailure.
  bool (*CallArmlet)(Host& host);
  void (*ReleaseBlock)(Host& host);        // frees `block`
  const char* (*HostErrorText)(int32_t code);
  int32_t folderErrorCode[4];              // codes whose text is followed by the folder
};

struct Host {
  Host(platform::Platform& p, const HostProgram& prog) : platform(p), program(prog) {}

  platform::Platform& platform;
  const HostProgram& program;
  // The window's class and title, the registry key and the install folder
  // (by default the system's own: "Tessalo Demo", "Software\Tessalo", "Tessalo").
  Identity identity;

  char16_t installFolder[kInstallFolderChars] = {};
  int32_t installFolderLength = 0;
  int32_t hostError = 0;
  int focus = 0;
  platform::Window window = nullptr;
  void* block = nullptr;          // the data block, null until allocated
  size_t blockSize = 0;
  tessalo::ArmletEnv* env = nullptr;       // inside the block, null until the data load succeeded
  bool displayOpen = false;       // display and input open: the frame loop runs

  // How the run ended, for the exit status.
  bool secondInstance = false;    // another instance was brought forward
  bool reportShown = false;
  bool failed = false;            // window, display or frame buffer unavailable (told on stderr)
  std::string callFailure;        // non-empty: an armlet call faulted or hung; the report's text

  // How long one armlet call may take before it counts as hung (seconds;
  // 0: no limit). Only a program that can stop a call uses it.
  uint32_t callLimitSeconds = 10;
};

// The start routine: the whole run (HostOpen, HostStep until it ends,
// HostFinish). Returns 0, as on the device.
int HostStart(Host& host);

// The run in three parts, for a machine that drives the frame loop itself
// (the browser calls one step per animation frame). HostStart is these
// three with the desktop's driver: HostStep again and again until it ends.
//
// HostOpen: the start routine up to the frame loop (window, install folder,
// data, settings, display and input). true when the loop is to run; false
// when the run is already over (another instance, no window, a failed load
// or display), and HostFinish then ends it.
bool HostOpen(Host& host);

enum class StepResult {
  kRan,    // one armlet call was made
  kIdle,   // the window has no focus: nothing ran; step again later
  kEnded,  // the status word is non-zero (or a frame could not run): call HostFinish
};
// One pass of the frame loop: dispatches every waiting message, then runs
// one frame when the window has the focus.
StepResult HostStep(Host& host);
// The end of the run: closes display and input, shows the report unless the
// run ended with the ordinary quit, saves changed settings, releases the
// block and destroys the window. Does nothing when no window was made.
void HostFinish(Host& host);
// 0 after an ordinary quit (or a second start), 1 when the report was shown
// or the run could not get a window, display or frame buffer.
int ExitStatus(const Host& host);

// Steps of the run, for the tests and for the other device program.
// BuildInstallFolder is false when the registry itself cannot be read (the
// platform has said why): the install folder is then unknown.
bool BuildInstallFolder(Host& host);
// Opens install folder + name, then cuts the folder back. Null if it does not fit.
platform::File OpenInstallFile(Host& host, const char16_t* name, const char* mode);
void LoadSettings(Host& host);
void SaveSettings(Host& host);
void WriteDefaultSettings(tessalo::Settings& settings);
intptr_t WindowProcedure(void* context, platform::Window window, uint32_t message,
                         uintptr_t wParam, intptr_t lParam);
// One frame by the per-frame protocol. false when begin-draw gave no usable address.
bool RunFrame(Host& host);
// Places ArmletEnv at the first 4-byte boundary at or after `at`, zeroes it
// and returns it.
tessalo::ArmletEnv* PlaceArmletEnv(void* at);
// After an armlet's first call: one that left firstCall set and no status
// never ran its start-up (ArmletStart), so it has no heap and no g_env;
// statusArmlet becomes kStatusNotStarted and the run ends with a report.
void CheckArmletStarted(tessalo::ArmletEnv& env);
// true when [p, p + size) lies below 4 GiB, as the 32-bit address fields need.
bool FitsAddressField(const void* p, size_t size);

// The data load of enginedemo (HostError 0, 1 or 12).
int32_t LoadLinkedData(Host& host);
// The same for an armlet of one's own: without "Data.pak" it runs with no
// archive (pakSize 0, its PakOpen calls answer kPakNoArchive).
int32_t LoadLinkedDataIfAny(Host& host);
void ReleaseMallocBlock(Host& host);

}  // namespace host
