// A demo that cannot start ends the program as a failure the user is told
// about: the error report names the file, and the exit status is 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "program_support.h"

namespace fs = std::filesystem;

namespace app_test {
namespace {

class LoadFailure : public AppProgram {};

// The archive is whole (pak verify accepts it), but its Wood.tga is RLE
// coded (image type 10), which the TGA loader refuses.
TEST_F(LoadFailure, RleWoodEndsDemo7WithTheReport) {
  RebuildData([](const fs::path& data) {
    const fs::path wood = data / "Tga24" / "Wood.tga";
    std::vector<char> bytes;
    {
      std::ifstream in(wood, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(bytes.size(), 18u);
    bytes[2] = 10;
    std::ofstream(wood, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  });
  // The menu draws its frames, the tap on "Demo 7" starts the slot, and the
  // program ends there, long before the 40 frames asked for.
  const fs::path hashes = InstallDir().parent_path().parent_path().parent_path() / "hashes.txt";
  EXPECT_EQ(Run("", 40, "--run-demo 7 --frame-hashes \"" + hashes.string() + "\""), 1)
      << errors();
  std::ifstream lines(hashes);
  int frames = 0;
  for (std::string line; std::getline(lines, line);) ++frames;
  EXPECT_GT(frames, 0);
  EXPECT_LT(frames, 40);
  EXPECT_NE(errors().find("failed to start demo, cannot load Tga24/Wood.tga"), std::string::npos)
      << errors();
  EXPECT_NE(errors().find("Files  : \tok"), std::string::npos) << errors();
}

}  // namespace
}  // namespace app_test
