// Shared fixtures of the mesh tests: the armlet in a sandbox, and a minimal
// archive image built in memory (stored chunks only).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/mesh/mesh.h"
#include "resources/pak.h"
#include "runtime/armlet_env.h"
#include "runtime/heap.h"
#include "tools/lib/sandbox/armlet_sandbox.h"

namespace meshtest {

// Archive image: files given as (path inside the archive, bytes); a path
// has at most one directory part ("Mesh/Cube.msh").
inline std::vector<uint8_t> BuildArchive(
    const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
  std::vector<std::string> dirs;
  auto put32 = [](std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  std::vector<std::pair<uint16_t, std::string>> names;
  for (const auto& f : files) {
    const size_t slash = f.first.find('/');
    uint16_t dir = 0;
    std::string name = f.first;
    if (slash != std::string::npos) {
      const std::string d = f.first.substr(0, slash);
      name = f.first.substr(slash + 1);
      size_t k = 0;
      while (k < dirs.size() && dirs[k] != d) ++k;
      if (k == dirs.size()) dirs.push_back(d);
      dir = uint16_t(k + 1);
    }
    names.emplace_back(dir, name);
  }
  std::vector<uint8_t> out;
  put32(out, uint32_t(files.size()));
  put32(out, uint32_t(dirs.size()));
  put32(out, 0);
  for (const std::string& d : dirs) {
    out.push_back(uint8_t(d.size()));
    out.insert(out.end(), d.begin(), d.end());
  }
  for (size_t k = 0; k < files.size(); ++k) {
    const std::vector<uint8_t>& body = files[k].second;
    out.push_back(uint8_t(names[k].second.size()));
    out.push_back(uint8_t(k));
    out.push_back(uint8_t(names[k].first));
    out.push_back(uint8_t(names[k].first >> 8));
    put32(out, uint32_t(body.size()));
    out.insert(out.end(), names[k].second.begin(), names[k].second.end());
    out.push_back(0);
    if (!body.empty()) {
      out.push_back(0x55);
      put32(out, uint32_t(body.size()));
      out.insert(out.end(), body.begin(), body.end());
    }
  }
  put32(out, 0);
  return out;
}

// A 24-bit uncompressed TGA of one colour (blue, green, red bytes).
using ::SolidTga;

// Gives each test the armlet in a sandbox: a fresh system heap of the
// armlet's size, its own ArmletEnv, and an empty archive until a test
// installs one.
class ArmletFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(sandbox_.Start({}), 1); }
  void TearDown() override {}
  void InstallArchive(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
    const std::vector<uint8_t> archive = BuildArchive(files);
    sandbox_.UseArchive(archive.data(), archive.size());
  }
  int32_t BytesInUse() const { return tessalo::HeapStatistics().bytesInUse; }

  ArmletSandbox sandbox_;
  tessalo::ArmletEnv& env_ = sandbox_.Env();
};

}  // namespace meshtest
