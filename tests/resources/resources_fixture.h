// A fresh armlet runtime for each test: an ArmletEnv of its own, the system
// heap over a test buffer, no lent work area, and an archive of the test's
// choosing.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "resources/pak_archive.h"
#include "resources/sortz.h"
#include "resources/sortz_state.h"
#include "runtime/armlet_env.h"
#include "runtime/heap.h"

class ResourcesTest : public ::testing::Test {
 protected:
  static constexpr int32_t kHeapBytes = 8 << 20;

  void SetUp() override {
    env_ = {};
    tessalo::g_env = &env_;
    heapMemory_.assign(kHeapBytes / 8, 0);
    ASSERT_TRUE(tessalo::HeapInit(tessalo::SystemHeap(), heapMemory_.data(), kHeapBytes, tessalo::HeapErrorHandler));
    tessalo::SortzClearWorkBlock();
    tessalo::PakSetup(tessalo::PakSystem(), &tessalo::SortzSystemState(), nullptr, 0);
  }
  void TearDown() override {
    tessalo::SortzClearWorkBlock();
    tessalo::PakSetup(tessalo::PakSystem(), &tessalo::SortzSystemState(), nullptr, 0);
    tessalo::g_env = nullptr;
  }
  // A smaller heap, for running out of memory.
  void ShrinkHeap(int32_t bytes) {
    ASSERT_TRUE(tessalo::HeapInit(tessalo::SystemHeap(), heapMemory_.data(), bytes, tessalo::HeapErrorHandler));
  }
  void UseArchive(const std::vector<uint8_t>& archive) {
    archive_ = archive;
    tessalo::PakSetup(tessalo::PakSystem(), &tessalo::SortzSystemState(), archive_.data(),
             static_cast<uint32_t>(archive_.size()));
  }
  int32_t InUse() const { return tessalo::HeapStatistics().bytesInUse; }

  tessalo::ArmletEnv env_;
  std::vector<uint64_t> heapMemory_;
  std::vector<uint8_t> archive_;
};

inline std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed, int alphabet = 256) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng() % alphabet);
  return v;
}

// Text-like data: words drawn from a small vocabulary.
inline std::vector<uint8_t> TextBytes(size_t n, uint32_t seed) {
  static const char* const kWords[] = {"the ", "pak ", "archive ", "holds ", "meshes ",
                                       "and ", "images, ", "read ", "whole ", "into ",
                                       "memory.\n", "Sortz ", "blocks ", "carry ", "a ",
                                       "checksum; "};
  std::mt19937 rng(seed);
  std::vector<uint8_t> v;
  while (v.size() < n) {
    const char* w = kWords[rng() % 16];
    for (; *w && v.size() < n; ++w) v.push_back(static_cast<uint8_t>(*w));
  }
  return v;
}

inline uint32_t Get32(const std::vector<uint8_t>& v, size_t at) {
  return uint32_t(v[at]) | uint32_t(v[at + 1]) << 8 | uint32_t(v[at + 2]) << 16 |
         uint32_t(v[at + 3]) << 24;
}
inline void Set32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

// Sortz header offsets.
enum : size_t {
  kAtCapacity = 0, kAtChecksum = 4, kAtFlags = 9, kAtLength = 10, kAtEscapes = 14,
  kAtPrimary = 18, kAtAlphabet = 22, kAtEscapeLength = 23, kAtEscapeStream = 27,
};
inline size_t LetterLengthAt(const std::vector<uint8_t>& s) {
  return kAtEscapeStream + Get32(s, kAtEscapeLength);
}
