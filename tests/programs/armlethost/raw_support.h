// armlethost against the recording platform: the install folder of the
// registry, an image and an archive in memory, and the raw program.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/raw_armlet.h"
#include "host/report.h"
#include "platform/headless/recording_platform.h"
#include "platform/machine/wide_text.h"

namespace raw_test {

inline const std::string kImagePath = "\\Program Files\\Tessalo\\Armlet.raw";
inline const std::string kPakPath = "\\Program Files\\Tessalo\\Data.pak";
inline const std::u16string kFolder = u"\\Program Files\\Tessalo\\";

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct RawRun {
  platform::RecordingPlatform platform;
  host::Host shell{platform, host::kRawArmletProgram};

  RawRun() { platform.registry["Software\\Tessalo"] = u"\\Program Files"; }

  // The data load alone, with the install folder built first.
  int32_t Load() {
    host::BuildInstallFolder(shell);
    return host::LoadRawData(shell);
  }
  int Run() {
    host::HostStart(shell);
    return host::ExitStatus(shell);
  }
  uint8_t* Block() const { return static_cast<uint8_t*>(shell.block); }
  uintptr_t Address(const void* p) const { return reinterpret_cast<uintptr_t>(p); }
  ~RawRun() {
    if (shell.block != nullptr) host::ReleaseVirtualBlock(shell);
  }
};

}  // namespace raw_test
