// armlethost's data load: start-up codes and their report texts, the block
// layout for archives of every length modulo 4, and the call of the image.
#include <cstring>

#include "formats/raw_trailer.h"
#include "tests/programs/armlethost/raw_support.h"

using namespace tessalo;

namespace {

using raw_test::kFolder;
using raw_test::kImagePath;
using raw_test::kPakPath;
using raw_test::RawRun;

std::vector<uint8_t> Bytes(size_t n, uint8_t first = 1) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i);
  return b;
}

// A whole image: `n` bytes of code and their trailer.
std::vector<uint8_t> Image(size_t n, uint8_t first = 1) { return formats::WithRawTrailer(Bytes(n, first)); }

struct StartCase {
  const char* name;
  bool image;             // "Armlet.raw" present
  std::vector<uint8_t> imageBytes;
  bool pak;               // "Data.pak" present
  size_t pakBytes;
  bool noMemory;
  int32_t code;
  std::u16string text;    // the report
  bool pakLookedFor;
  bool blockAllocated;
};

TEST(RawStartUp, CodesAndTexts) {
  const std::u16string raw = u"Failed to load raw file in " + kFolder;
  const std::u16string pak = u"Failed to load pak file in " + kFolder;
  const std::u16string damaged = u"Damaged raw file in " + kFolder;
  const std::u16string aligned = u"A 32 bit ptr is not 4 bytes aligned";
  std::vector<uint8_t> flipped = Image(64);
  flipped[10] ^= 0x10;
  std::vector<uint8_t> longer = Image(64);
  longer.insert(longer.begin(), {0, 0, 0, 0});
  std::vector<uint8_t> truncated = Image(64);
  truncated.resize(truncated.size() - 4);
  const StartCase cases[] = {
      {"image missing", false, {}, true, 16, false, 11, raw, false, false},
      {"image and pak missing", false, {}, false, 0, false, 11, raw, false, false},
      {"pak missing", true, Image(8), false, 0, false, 12, pak, true, false},
      {"image of 4n + 1 bytes", true, Bytes(9), true, 16, false, 2, aligned, true, true},
      {"image of 4n + 3 bytes", true, Bytes(7), true, 16, false, 2, aligned, true, true},
      {"whole image and 1 byte more", true, [] { auto b = Image(8); b.push_back(0); return b; }(),
       true, 16, false, 2, aligned, true, true},
      {"empty image", true, {}, true, 16, false, 11, raw, true, true},
      {"no memory", true, Image(8), true, 16, true, 1, u"failed to allocate application memory", true, false},
      // Images whose trailer does not describe them: nothing of them runs.
      {"no trailer", true, Bytes(64), true, 16, false, 5, damaged, true, true},
      {"zeroed image", true, std::vector<uint8_t>(76, 0), true, 16, false, 5, damaged, true, true},
      {"truncated image", true, truncated, true, 16, false, 5, damaged, true, true},
      {"4 bytes more at the start", true, longer, true, 16, false, 5, damaged, true, true},
      {"one bit of code changed", true, flipped, true, 16, false, 5, damaged, true, true},
      {"trailer without code", true, Image(0), true, 16, false, 5, damaged, true, true},
      // Whole, but for the other processor: refused before it runs.
      {"image for another processor", true,
       formats::WithRawTrailer(Bytes(64), formats::kHostMachine == formats::kMachineArm ? formats::kMachineX86_64
                                                                           : formats::kMachineArm),
       true, 16, false, 6, u"Raw file for another processor in " + kFolder, true, true},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    RawRun run;
    if (c.image) run.platform.files[kImagePath] = c.imageBytes;
    if (c.pak) run.platform.files[kPakPath] = Bytes(c.pakBytes);
    run.platform.mallocFails = c.noMemory;
    EXPECT_EQ(run.Run(), 1);
    EXPECT_EQ(run.shell.hostError, c.code);
    EXPECT_EQ(run.platform.messageBoxText, c.text);
    EXPECT_EQ(run.platform.messageBoxCaption, u"ERROR:");
    EXPECT_EQ(run.platform.Find("FileOpen " + kPakPath) >= 0, c.pakLookedFor);
    EXPECT_EQ(run.platform.Count("FileClose"), (c.image ? 1 : 0) + (c.image && c.pak ? 1 : 0))
        << "every file opened is closed";
    EXPECT_EQ(run.platform.Count("VirtualAlloc"), c.image && c.pak ? 1 : 0);
    EXPECT_EQ(run.platform.Count("VirtualFree"), c.blockAllocated ? 1 : 0);
    EXPECT_EQ(run.platform.Count("Malloc"), 0) << "the block must be able to hold code";
    EXPECT_EQ(run.platform.calls, 0) << "no armlet call after a failed load";
    EXPECT_EQ(run.shell.block, nullptr);
  }
}

TEST(RawStartUp, HostErrorTable) {
  const struct {
    int32_t code;
    const char* text;
  } table[] = {
      {1, "failed to allocate application memory"},
      {2, "A 32 bit ptr is not 4 bytes aligned"},
      {5, "Damaged raw file in "},
      {4, "Cannot create application window"},
      {10, "Armlet requested an invalid window size"},
      {11, "Failed to load raw file in "},
      {12, "Failed to load pak file in "},
      {3, "Undefined error"},
      {13, "Undefined error"},
      {-1, "Undefined error"},
  };
  for (const auto& row : table) EXPECT_STREQ(host::RawHostErrorText(row.code), row.text) << row.code;
}

TEST(RawStartUp, FolderFollowsOnlyTheFileTexts) {
  RawRun run;
  run.platform.files[kImagePath] = Image(8);
  run.platform.files[kPakPath] = Bytes(16);
  ASSERT_EQ(run.Load(), 0);  // the install folder is known
  for (int32_t code : {1, 2, 4, 10}) {
    run.shell.hostError = code;
    EXPECT_EQ(host::HostErrorReportText(run.shell).find(u"\\Program Files"), std::u16string::npos)
        << code;
  }
  for (int32_t code : {5, 11, 12}) {
    run.shell.hostError = code;
    const std::u16string text = host::HostErrorReportText(run.shell);
    EXPECT_EQ(text.substr(text.size() - kFolder.size()), kFolder) << code;
  }
}

// The layout for archives of every length modulo 4 (and none at all).
TEST(RawLayout, BlockForEveryArchiveLength) {
  const std::vector<uint8_t> code = Bytes(12, 0xA0);
  const std::vector<uint8_t> image = formats::WithRawTrailer(code);
  for (size_t pakLength : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{4}, size_t{61}, size_t{4099}}) {
    SCOPED_TRACE(pakLength);
    RawRun run;
    run.platform.files[kImagePath] = image;
    run.platform.files[kPakPath] = Bytes(pakLength, 0x10);
    ASSERT_EQ(run.Load(), 0);
    const size_t size = pakLength + image.size() + kDataBlockExtra + (host::kRawImageAlignment - 4);
    EXPECT_EQ(run.platform.Find("VirtualAlloc " + std::to_string(size)),
              run.platform.Find("VirtualAlloc"));
    ASSERT_NE(run.shell.env, nullptr);
    const ArmletEnv& env = *run.shell.env;
    uint8_t* const block = run.Block();
    const uintptr_t at = run.Address(&env);

    EXPECT_EQ(at % 4, 0u);
    EXPECT_GE(at, run.Address(block + pakLength)) << "ArmletEnv after the archive";
    EXPECT_LT(at, run.Address(block + pakLength + host::kRawImageAlignment));
    EXPECT_EQ(env.armletImage, at + sizeof(ArmletEnv)) << "the image right after ArmletEnv";
    EXPECT_EQ(env.armletImage % host::kRawImageAlignment, 0u);
    EXPECT_EQ(std::memcmp(EnvPointer<void>(env.armletImage), code.data(), code.size()), 0);
    // The guard follows the code, over the first word of the trailer.
    const uint8_t* guard = EnvPointer<uint8_t>(env.armletImage) + code.size();
    EXPECT_EQ(guard[0] | guard[1] | guard[2] | guard[3], 0);
    EXPECT_EQ(env.workMemory, env.armletImage + code.size() + 4);
    EXPECT_EQ(env.workMemory % 4, 0u);
    EXPECT_LE(env.workMemory + static_cast<uint32_t>(kArmletHeapSize), run.Address(block) + size)
        << "the heap fits the block";
    EXPECT_EQ(env.firstCall, 1);
    EXPECT_EQ(env.hostWord36, 64);
    if (pakLength == 0) {
      EXPECT_EQ(env.pakData, 0u);
      EXPECT_EQ(env.pakSize, 0);
    } else {
      EXPECT_EQ(env.pakData, run.Address(block));
      EXPECT_EQ(env.pakSize, static_cast<int32_t>(pakLength));
      EXPECT_EQ(block[0], 0x10);
      EXPECT_EQ(block[pakLength - 1], static_cast<uint8_t>(0x10 + pakLength - 1));
    }
    // Everything else of ArmletEnv starts zero.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&env);
    for (size_t i = 0; i < sizeof(ArmletEnv); ++i) {
      if (i < 24 || i == 36 || i == 37) continue;  // fields set above
      ASSERT_EQ(bytes[i], 0) << "offset " << i;
    }
  }
}

// The argument probe records what its first instruction received.
TEST(RawCall, EntryReceivesItsAddressAndTheBlock) {
  RawRun run;
  run.platform.files[kImagePath] = raw_test::ReadBytes(PROBE_ARGUMENTS_RAW);
  run.platform.files[kPakPath] = Bytes(16);
  ASSERT_EQ(run.Load(), 0);
  ArmletEnv& env = *run.shell.env;
  host::CallRawArmlet(run.shell);
  const uint64_t image = env.reserved56[0] | uint64_t{env.reserved56[1]} << 32;
  const uint64_t block = env.reserved56[2] | uint64_t{env.reserved56[3]} << 32;
  EXPECT_EQ(image, env.armletImage);
  EXPECT_EQ(block, run.Address(&env));
  EXPECT_EQ(env.reserved56[4], 1u);
  EXPECT_EQ(env.statusArmlet, kStatusQuit);
}

// An image whose first call does not start it (no ArmletStart) is stopped
// after that call with a report that says so, and the run fails; its
// second frame, which would run without a heap, never comes.
TEST(RawCall, ImageThatNeverStartsEndsInANamedReport) {
  RawRun run;
  run.platform.files[kImagePath] = raw_test::ReadBytes(PROBE_UNSTARTED_RAW);
  run.platform.files[kPakPath] = Bytes(16);
  EXPECT_EQ(run.Run(), 1);
  EXPECT_EQ(run.platform.calls, 1);
  EXPECT_NE(run.platform.messageBoxText.find(u"not started (no ArmletStart on the first call)"),
            std::u16string::npos);
}

// A whole run with the probe: one call, an ordinary quit, the block released
// with VirtualFree after the display is closed.
TEST(RawCall, WholeRunEndsInAnOrdinaryQuit) {
  RawRun run;
  run.platform.files[kImagePath] = raw_test::ReadBytes(PROBE_ARGUMENTS_RAW);
  run.platform.files[kPakPath] = Bytes(16);
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(run.platform.calls, 1);
  EXPECT_TRUE(run.platform.messageBoxText.empty());
  EXPECT_EQ(run.platform.Count("VirtualFree"), 1);
  EXPECT_LT(run.platform.Find("GXCloseDisplay"), run.platform.Find("VirtualFree"));
  EXPECT_EQ(run.platform.Count("Free"), 0);
  EXPECT_EQ(run.shell.block, nullptr);
}

// The table probe's data holds routine and text addresses: they work at the
// loaded address, and stay right when the entry runs again.
TEST(RawCall, ImageFixesItsAddressWordsOnce) {
  for (size_t pakLength : {size_t{0}, size_t{5}, size_t{30}}) {
    SCOPED_TRACE(pakLength);
    RawRun run;
    const std::vector<uint8_t> image = raw_test::ReadBytes(PROBE_TABLES_RAW);
    run.platform.files[kImagePath] = image;
    run.platform.files[kPakPath] = Bytes(pakLength);
    ASSERT_EQ(run.Load(), 0);
    ArmletEnv& env = *run.shell.env;
    for (uint32_t pick : {0u, 1u, 0u, 1u}) {
      env.reserved56[5] = pick;
      host::CallRawArmlet(run.shell);
      EXPECT_EQ(env.reserved56[0], pick == 0 ? 7u : 11u);
      EXPECT_EQ(env.reserved56[1], pick == 0 ? 0x776172u : 0x676d69u);  // "raw", "img"
      EXPECT_GE(env.reserved56[2], env.armletImage);
      EXPECT_LT(env.reserved56[2], env.armletImage + image.size());
    }
    EXPECT_EQ(env.reserved56[4], 4u);
  }
}

}  // namespace
