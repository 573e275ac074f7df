// Every text of the error report, the widening in place and the host codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/report.h"
#include "host_fixture.h"

using namespace tessalo;

namespace {

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

TEST(Report, StatusByteTables) {
  struct Row {
    const char* (*text)(uint8_t);
    uint8_t value;
    const char* expected;
  };
  const Row rows[] = {
      {formats::ArmletStatusText, 0, "ok"},
      {formats::ArmletStatusText, 13, "Undefined error"},
      {formats::ArmletStatusText, 14, "failed to init stdlib"},
      {formats::ArmletStatusText, 15, "failed to init game"},
      {formats::ArmletStatusText, 16, "division overflow"},
      {formats::ArmletStatusText, 18, "not started (no ArmletStart on the first call)"},
      {formats::ArmletStatusText, 1, "Undefined error"},
      {formats::ArmletStatusText, 255, "Undefined error"},
      {formats::MallocStatusText, 0, "ok"},
      {formats::MallocStatusText, 1,
       "Heap corrupted (write out of the boundaries of an allocated buffer occured)"},
      {formats::MallocStatusText, 2, "Damaged block, (repeared successfully)"},
      {formats::MallocStatusText, 3, "Alloc/Realloc failed due to lack of memory"},
      {formats::MallocStatusText, 4, "Negative memory size passed to Malloc/Realloc"},
      {formats::MallocStatusText, 5, "Unrecognized ptr passed to Free/Realloc"},
      {formats::MallocStatusText, 6, "Free already done on ptr"},
      {formats::MallocStatusText, 7, "Unrefferenced error"},
      {formats::MallocStatusText, 200, "Unrefferenced error"},
      {formats::FilesStatusText, 0, "ok"},
      {formats::FilesStatusText, 1, "package address not initialized"},
      {formats::FilesStatusText, 2, "failed to allocate memory (to uncompress)"},
      {formats::FilesStatusText, 3, "unzip failed"},
      {formats::FilesStatusText, 4, "bad file crc"},
      {formats::FilesStatusText, 5, "pak file corrupted"},
      {formats::FilesStatusText, 6, "unrecognized handle"},
      {formats::FilesStatusText, 7, "to many opened files"},
      {formats::FilesStatusText, 8, "bad or unsupported parameters passed to function"},
      {formats::FilesStatusText, 9, "size of fixed memory block too small"},
      {formats::FilesStatusText, 10, "file not found in pak (or bad path)"},
      {formats::FilesStatusText, 11, "Unrefferenced error"},
      {formats::SortzStatusText, 0, "ok"},
      {formats::SortzStatusText, 1, "cannot allocate memory"},
      {formats::SortzStatusText, 2, "CRC error"},
      {formats::SortzStatusText, 3, "bad parameter"},
      {formats::SortzStatusText, 4, "fixed uncompress block size too small"},
      {formats::SortzStatusText, 5, ""},
      {formats::SortzStatusText, 99, ""},
  };
  for (const Row& r : rows) EXPECT_STREQ(r.text(r.value), r.expected) << int(r.value);
}

TEST(Report, ArmletReportLayout) {
  ArmletEnv env{};
  env.statusArmlet = 13;
  env.statusMalloc = 3;
  env.statusFiles = 0;
  env.statusSortz = 9;  // unknown: the bare label ends the text
  EXPECT_EQ(host::ArmletReportText(env),
            u"ARMLET ERROR occured:\nArmlet : \tUndefined error\n"
            u"Malloc : \tAlloc/Realloc failed due to lack of memory\n"
            u"Files  : \tok\nSortz  : \t");
}

// A demo that could not start: the file it gave up on follows the text,
// as printable characters only and never past the field.
TEST(Report, DemoThatCannotStartNamesItsFile) {
  ArmletEnv env{};
  env.statusArmlet = kStatusSlotFailed;
  std::memcpy(env.failedLoad, "Tga24/Wood.tga", 15);
  EXPECT_EQ(host::ArmletReportText(env),
            u"ARMLET ERROR occured:\nArmlet : \tfailed to start demo, cannot load Tga24/Wood.tga\n"
            u"Malloc : \tok\nFiles  : \tok\nSortz  : \tok");
  std::memset(env.failedLoad, 'A', sizeof env.failedLoad);  // no terminator
  env.failedLoad[3] = '\n';
  const std::u16string text = host::ArmletReportText(env);
  EXPECT_NE(text.find(u"cannot load AAA?AAAAAAAAAAAAAAAAAAAA\nMalloc"), std::u16string::npos);
  env.failedLoad[0] = 0;
  EXPECT_NE(host::ArmletReportText(env).find(u"\tfailed to start demo\nMalloc"),
            std::u16string::npos);
}

TEST(Report, LongestArmletReportFitsTheBuffer) {
  ArmletEnv env{};
  env.statusArmlet = 14;
  env.statusMalloc = 1;
  env.statusFiles = 8;
  env.statusSortz = 4;
  const std::u16string text = host::ArmletReportText(env);
  EXPECT_EQ(text.size(), 246u);
  EXPECT_EQ(text.substr(text.size() - 37), u"fixed uncompress block size too small");
}

TEST(Report, WidenInPlace) {
  uint8_t buffer[16];
  std::memset(buffer, 0xEE, sizeof buffer);
  std::memcpy(buffer, "ab\tc", 5);
  EXPECT_EQ(host::WidenInPlace(buffer), 4);
  const uint8_t expected[10] = {'a', 0, 'b', 0, '\t', 0, 'c', 0, 0, 0};
  EXPECT_EQ(std::memcmp(buffer, expected, 10), 0);
  EXPECT_EQ(buffer[10], 0xEE) << "nothing past 2 * length + 2 is touched";
  uint8_t empty[4] = {0, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(host::WidenInPlace(empty), 0);
  EXPECT_EQ(empty[1], 0);
  EXPECT_EQ(empty[2], 0xEE);
}

TEST(Report, HostErrorTexts) {
  struct Row {
    int32_t code;
    std::u16string folder;
    std::string expected;
  };
  const Row rows[] = {
      {1, u"\\", "failed to allocate application memory"},
      {4, u"\\", "Cannot create application window"},
      {10, u"\\", "invalid window size"},
      {12, u"\\", "Failed to load pak file in \\"},
      {12, u"\\Program Files\\Tessalo\\", "Failed to load pak file in \\Program Files\\Tessalo\\"},
      {2, u"\\", "Undefined error"},
      {11, u"\\", "Undefined error"},
      {-1, u"\\", "Undefined error"},
  };
  for (const Row& r : rows) {
    host_test::HostRun run;
    run.shell.hostError = r.code;
    std::memcpy(run.shell.installFolder, r.folder.c_str(), (r.folder.size() + 1) * 2);
    run.shell.installFolderLength = static_cast<int32_t>(r.folder.size());
    EXPECT_EQ(host::HostErrorReportText(run.shell), Wide(r.expected)) << r.code;
  }
}

TEST(Report, LongestFolderFollowsTheTextInFull) {
  host_test::HostRun run;
  run.platform.registry["Software\\Tessalo"] = u"\\" + std::u16string(138, u'x');
  host::BuildInstallFolder(run.shell);
  run.shell.hostError = 12;
  const std::u16string text = host::HostErrorReportText(run.shell);
  EXPECT_EQ(text, u"Failed to load pak file in \\" + std::u16string(138, u'x') + u"\\Tessalo\\");
}

TEST(Report, ShownThroughTheMessageBox) {
  host_test::HostRun run;
  run.platform.files.erase(host_test::kPakPath);
  EXPECT_EQ(run.Run(), 1);
  EXPECT_EQ(run.platform.Count("MessageBox"), 1);
  EXPECT_EQ(run.platform.messageBoxText, u"Failed to load pak file in \\Program Files\\Tessalo\\");
  EXPECT_EQ(run.platform.messageBoxCaption, u"ERROR:");
  EXPECT_EQ(run.platform.messageBoxType, 16u);
}

}  // namespace
