// The desktop paths of a program are its application's: the user's data
// folder, the pictures folder and the screenshot names follow the install
// folder's name, and the system's programs keep "tessalo" and "Tessalo".
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/machine/desktop_paths.h"

namespace fs = std::filesystem;

namespace {

TEST(DesktopPaths, FoldersAndScreenshotNamesAreTheApplicationsOwn) {
  const fs::path work = fs::temp_directory_path() / ("desktop_paths_" + std::to_string(getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  ASSERT_EQ(setenv("XDG_DATA_HOME", (work / "data").c_str(), 1), 0);
  ASSERT_EQ(setenv("XDG_PICTURES_DIR", (work / "pictures").c_str(), 1), 0);
  // 2026-12-31 12:00 UTC: the stamp's date, whatever the local zone.
  const long long when = 1798718400;
  char date[16];
  const std::time_t t = static_cast<std::time_t>(when);
  std::tm local{};
  localtime_r(&t, &local);
  std::strftime(date, sizeof date, "%Y-%m-%d", &local);
  struct Case {
    std::string application, data, pictures;
  };
  const Case cases[] = {
      {platform::kSystemApplication, "tessalo", "Tessalo"},
      {"HelloArmlet", "helloarmlet", "HelloArmlet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.application);
    EXPECT_EQ(platform::UserDeviceFolder(c.application), (work / "data" / c.data).string());
    EXPECT_EQ(platform::ScreenshotFolder(c.application), (work / "pictures" / c.pictures).string());
    const std::string shot = platform::FreeScreenshotPath(work.string(), when, c.application);
    const std::string name = fs::path(shot).filename().string();
    EXPECT_EQ(name.rfind(c.application + "-" + date + "-", 0), 0u) << name;
    // A name already taken gets the next number.
    std::ofstream(shot) << "x";
    const std::string next = platform::FreeScreenshotPath(work.string(), when, c.application);
    EXPECT_EQ(next, shot.substr(0, shot.size() - 4) + "-2.png");
  }
  EXPECT_EQ(platform::UserDeviceFolder(), (work / "data" / "tessalo").string());
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_PICTURES_DIR");
  fs::remove_all(work);
}

}  // namespace
