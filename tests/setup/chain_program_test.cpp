// The whole chain as a user runs it: setuplauncher in a distribution folder
// starts appmgr, which installs into a device folder; both device programs
// then run from there exactly as from the build's device folder.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/programs/program_runner.h"

namespace {

namespace fs = std::filesystem;
using namespace program_test;

const fs::path kWork = fs::path(WORK_DIR) / "chain";
// Relative on purpose: it is joined to a device folder to reach the files, and its
// generic_string() form is also the key into a Tree map, as in "Program Files/Tessalo/Data.pak".
const fs::path kInstall = fs::path("Program Files") / "Tessalo";

// A device folder whose registry names appmgr, installing into that folder.
fs::path DeviceWithManager(const std::string& name) {
  const fs::path root = FreshDir(kWork, name);
  // The value is a command line, so both paths are quoted; device names such as "installed device"
  // hold a blank. The --root given here must be the folder the registry lies in, or appmgr would
  // install somewhere the tests do not look.
  std::ofstream(root / "registry.txt")
      << "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\CEAppMgr.exe=\""
      << APPMGR_PATH << "\" --root \"" << root.string() << "\"\n";
  return root;
}

// A copy of the build's distribution folder, in a folder with blanks.
fs::path DistributionCopy(const std::string& name) {
  const fs::path dist = FreshDir(kWork, name);
  fs::copy(DIST_DIR, dist, fs::copy_options::recursive);
  return dist;
}

int Launch(const fs::path& dist, const fs::path& root, std::string* errors) {
  // The distribution folder is handed to RunCommand apart from the command line, which names only
  // the device folder. The result is the launcher's own exit status and stays 0 even when appmgr
  // refuses, so callers must also look at the error text.
  return RunCommand(Quote(SETUPLAUNCHER_PATH) + " --root " + Quote(root.string()), errors, dist);
}

std::map<std::string, std::string> Shots(const std::string& program, const fs::path& root,
                                         const std::string& name) {
  // Initialised once, on the first call, so that every later run plays the same script file and
  // the shots can be compared.
  static const fs::path script = [] {
    fs::create_directories(kWork);
    std::ofstream(kWork / "menu_and_demos.txt") << MenuAndDemosScript(5, 12);
    return kWork / "menu_and_demos.txt";
  }();
  const fs::path shots = FreshDir(kWork, name + "-shots");
  std::string errors;
  // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
  // value. After a failed run the hashes are still returned, and the caller's comparison goes on.
  EXPECT_EQ(RunCommand(DeviceRun(program, root, script, shots, kScriptFrames), &errors), 0)
      << name << ": " << errors;
  return ShotHashes(shots);
}

TEST(Chain, LauncherInstallsAndBothProgramsRunFromTheInstall) {
  ASSERT_TRUE(fs::exists(fs::path(DIST_DIR) / "setup.ini"));
  const fs::path root = DeviceWithManager("installed device");
  const fs::path dist = DistributionCopy("my downloads/Tessalo dist");
  std::string errors;
  EXPECT_EQ(Launch(dist, root, &errors), 0) << errors;

  const auto tree = Tree(root);
  const auto built = Tree(DEVICE_DIR);
  for (const char* file : {"Armlet.raw", "Data.pak"}) {
    const std::string name = (kInstall / file).generic_string();
    // Checked first because at() throws on a name that is not there.
    ASSERT_EQ(tree.count(name), 1u) << name;
    EXPECT_EQ(tree.at(name), built.at(name)) << name;
  }
  // A search, not a comparison of the whole text: the registry also holds the manager's key.
  EXPECT_NE(ReadText(root / "registry.txt").find("HKEY_LOCAL_MACHINE\\Software\\Tessalo=\\Program Files"),
            std::string::npos);

  const fs::path reference = FreshDir(kWork, "build device copy");
  fs::copy(DEVICE_DIR, reference, fs::copy_options::recursive);
  const auto expected = Shots(ENGINEDEMO_PATH, reference, "reference");
  // Without this count, runs that made no shots at all would compare as equal below.
  EXPECT_EQ(expected.size(), static_cast<size_t>(kScriptFrames));
  EXPECT_EQ(Shots(ENGINEDEMO_PATH, root, "installed-enginedemo"), expected);
  EXPECT_EQ(Shots(ARMLETHOST_PATH, root, "installed-armlethost"), expected);
}

TEST(Chain, BadDistributionLeavesTheDeviceFolderAsItWas) {
  const struct {
    const char* name;
    void (*damage)(const fs::path& dist);
    const char* why;
  } cases[] = {
      {"missing setup.ini", [](const fs::path& d) { fs::remove(d / "setup.ini"); }, "cannot read the file"},
      {"damaged setup.ini",
       [](const fs::path& d) {
         std::string text = ReadText(d / "setup.ini");
         // Only the first match changes: "file=Armlet.raw 8" would become "fil=Armlet.raw 8", a
         // setting the parser does not know.
         text.replace(text.find("file="), 5, "fil=");
         std::ofstream(d / "setup.ini", std::ios::trunc) << text;
       },
       "unknown setting: fil"},
      {"truncated Data.pak",
       [](const fs::path& d) { fs::resize_file(d / "Data.pak", fs::file_size(d / "Data.pak") / 2); },
       "damaged distribution"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = DeviceWithManager("kept device");
    fs::create_directories(root / kInstall);
    // Gives the refused install something to lose; the snapshot must come after it.
    std::ofstream(root / kInstall / "Armlet.raw") << "an older install";
    const auto before = Tree(root);
    const fs::path dist = DistributionCopy("bad dist");
    c.damage(dist);
    std::string errors;
    EXPECT_EQ(Launch(dist, root, &errors), 0) << "the launcher itself is silent";
    EXPECT_NE(errors.find(c.why), std::string::npos) << errors;
    // The prefix shows that the message came from the manager.
    EXPECT_NE(errors.find("appmgr: "), std::string::npos) << errors;
    EXPECT_EQ(Tree(root), before);
  }
}

TEST(Chain, WithoutTheManagerKeyNothingStarts) {
  const fs::path root = FreshDir(kWork, "no manager");
  // The registry is there and readable but lacks the manager's key, which the launcher takes as
  // nothing to do: status 0 and no message.
  std::ofstream(root / "registry.txt") << "HKEY_LOCAL_MACHINE\\Software\\Tessalo=\\Program Files\n";
  const auto before = Tree(root);
  std::string errors;
  EXPECT_EQ(Launch(DistributionCopy("plain dist"), root, &errors), 0);
  EXPECT_EQ(errors, "");
  EXPECT_EQ(Tree(root), before);
  EXPECT_EQ(RunCommand(Quote(SETUPLAUNCHER_PATH) + " --bogus", &errors), 2);
  EXPECT_NE(errors.find("usage: setuplauncher"), std::string::npos);
}

}  // namespace
