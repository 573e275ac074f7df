// A host run against the recording platform, with a data archive and an
// armlet call that tests can replace.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/report.h"
#include "platform/headless/recording_platform.h"

namespace host_test {

inline const std::string kPakPath = "\\Program Files\\Tessalo\\Data.pak";
inline const std::string kSettingsPath = "\\Program Files\\Tessalo\\Tessalo.cfg";

// The valid empty archive: no folders, no files, work-block word 0.
inline std::vector<uint8_t> EmptyArchive() { return std::vector<uint8_t>(16, 0); }

struct HostRun {
  platform::RecordingPlatform platform;
  host::HostProgram program{};
  host::Host shell{platform, program};
  // Called instead of the armlet; default: quit after the first call.
  std::function<void(tessalo::ArmletEnv&)> armlet = [](tessalo::ArmletEnv& env) { env.statusArmlet = tessalo::kStatusQuit; };

  HostRun() {
    program = {host::LoadLinkedData, &HostRun::Call, host::ReleaseMallocBlock,
               host::EngineDemoHostErrorText, {12, 12}};
    platform.registry["Software\\Tessalo"] = u"\\Program Files";
    platform.files[kPakPath] = EmptyArchive();
    current() = this;
  }
  ~HostRun() { current() = nullptr; }

  static HostRun*& current() {
    static HostRun* run = nullptr;
    return run;
  }
  static bool Call(host::Host& h) {
    current()->armlet(*h.env);
    return true;
  }

  int Run() {
    host::HostStart(shell);
    return host::ExitStatus(shell);
  }
};

}  // namespace host_test
