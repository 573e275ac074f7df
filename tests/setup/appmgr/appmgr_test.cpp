// appmgr: what setup.ini may say, and installs that either happen whole or
// leave the device folder exactly as it was.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/programs/program_runner.h"
#include "setup/appmgr/appmgr.h"
#include "setup/appmgr/sha256.h"

namespace {

namespace fs = std::filesystem;
using appmgr::Install;
using appmgr::ParseSetup;
using SetupText = appmgr::Setup;

const fs::path kWork = fs::path(WORK_DIR) / "appmgr";

const char kGood[] =
    "# comment\n"
    "[Tessalo]\n"
    "folder=\\Program Files\\Tessalo\n"
    "file=Armlet.raw 8\n"
    "file=Data.pak 5\n"
    "registry=HKEY_LOCAL_MACHINE\\Software\\Tessalo=\\Program Files\n";

TEST(SetupIni, ReadsTheDistribution) {
  SetupText s;
  std::string error;
  ASSERT_TRUE(ParseSetup(kGood, s, error)) << error;
  EXPECT_EQ(s.application, "Tessalo");
  EXPECT_EQ(s.folder, "\\Program Files\\Tessalo");
  ASSERT_EQ(s.files.size(), 2u);
  EXPECT_EQ(s.files[0].name, "Armlet.raw");
  EXPECT_EQ(s.files[0].size, 8u);
  EXPECT_EQ(s.files[1].name, "Data.pak");
  ASSERT_EQ(s.registry.size(), 1u);
  EXPECT_EQ(s.registry[0].key, "HKEY_LOCAL_MACHINE\\Software\\Tessalo");
  EXPECT_EQ(s.registry[0].value, "\\Program Files");
  // The package's own key in any letter case, and keys below it.
  EXPECT_TRUE(ParseSetup("[T]\nfolder=\\P\\T\nfile=a 1\nregistry=hkey_local_machine\\SOFTWARE\\t=\\P\n"
                         "registry=HKEY_LOCAL_MACHINE\\Software\\T\\Keys=2\n", s, error)) << error;
  // A SHA-256 after the size, in either letter case; names may hold blanks.
  const std::string digest(64, 'A');
  ASSERT_TRUE(ParseSetup("[T]\nfolder=\\P\nfile=my file.bin 12 " + digest + "\nfile=b 3\n", s, error))
      << error;
  EXPECT_EQ(s.files[0].name, "my file.bin");
  EXPECT_EQ(s.files[0].size, 12u);
  EXPECT_EQ(s.files[0].sha256, std::string(64, 'a'));
  EXPECT_EQ(s.files[1].sha256, "");
  // Windows line ends and blanks around settings are fine.
  std::string crlf;
  for (char c : std::string(kGood)) crlf += c == '\n' ? std::string("  \r\n") : std::string(1, c);
  EXPECT_TRUE(ParseSetup(crlf, s, error)) << error;
  // The longest value the program starts from, for a short and a long name
  // (the refusals one character beyond are in RefusesDamagedText).
  for (const auto& [name, longest] : {std::pair<std::string, size_t>{"T", 145}, {"Tessalo", 139}, {"HelloArmlet", 135}}) {
    const std::string value = "\\" + std::string(longest - 1, 'x');
    EXPECT_TRUE(ParseSetup("[" + name + "]\nfolder=" + value + "\\" + name + "\nfile=a 1\nregistry=HKEY_LOCAL_MACHINE\\Software\\" +
                               name + "=" + value + "\n", s, error)) << name << ": " << error;
  }
}

TEST(SetupIni, RefusesDamagedText) {
  const struct {
    std::string text;
    const char* why;
  } cases[] = {
      {"", "no application name"},
      {"[Tessalo]\nfile=a 1\n", "no folder"},
      {"[Tessalo]\nfolder=\\P\n", "no files"},
      {"folder=\\P\n[Tessalo]\nfile=a 1\n", "line 1: setting before the application name"},
      {"[Tessalo\nfolder=\\P\nfile=a 1\n", "line 1: malformed application name"},
      {"[A]\n[B]\nfolder=\\P\nfile=a 1\n", "line 2: a second application name"},
      {"[T]\nfolder=\\P\nfolder=\\Q\nfile=a 1\n", "line 3: a second folder"},
      {"[T]\nfolder=Program Files\nfile=a 1\n", "line 2: the folder must be a device path"},
      {"[T]\nfolder=\\\nfile=registry.txt 1\n", "line 2: the folder must be a device path"},
      {"[T]\nfolder=\\.\nfile=a 1\n", "line 2: the folder must be a device path"},
      {"[T]\nfolder=\\P\\..\\..\nfile=a 1\n", "line 2: the folder must be a device path"},
      {"[T]\nfolder=\\P\\\\Q\nfile=a 1\n", "line 2: the folder must be a device path"},
      {"[T]\nfolder=\\P/../..\nfile=a 1\n", "line 2: the folder must be a device path"},
      {"[T]\nfolder=\\P\nfile=a\n", "line 3: file needs a name and a size"},
      {"[T]\nfolder=\\P\nfile=a 12x\n", "line 3: not a size"},
      {"[T]\nfolder=\\P\nfile=a -1\n", "line 3: not a size"},
      // A digest that is not 64 hexadecimal digits is said to be that, not a size.
      {"[T]\nfolder=\\P\nfile=a 12 " + std::string(64, 'g') + "\n",
       "line 3: not a SHA-256 (64 hexadecimal digits): ggg"},
      {"[T]\nfolder=\\P\nfile=my file 12 " + std::string(63, 'a') + "\n",
       "line 3: not a SHA-256 (64 hexadecimal digits): aaa"},
      {"[T]\nfolder=\\P\nfile=..\\registry.txt 1\n", "line 3: not a plain file name"},
      {"[T]\nfolder=\\P\nfile=sub/a 1\n", "line 3: not a plain file name"},
      {"[T]\nfolder=\\P\nfile=a 1\nfile=a 2\n", "line 4: file listed twice"},
      {"[T]\nfolder=\\P\nfile=a 1\nregistry=Software\\T=1\n", "line 4: registry key outside HKEY_LOCAL_MACHINE\\Software\\T"},
      {"[T]\nfolder=\\P\nfile=a 1\nregistry=HKEY_LOCAL_MACHINE\\Software\\Other=1\n", "line 4: registry key outside"},
      {"[T]\nfolder=\\P\nfile=a 1\nregistry=HKEY_LOCAL_MACHINE\\Software\\Tx=1\n", "line 4: registry key outside"},
      {"[T]\nfolder=\\P\nfile=a 1\nregistry=HKEY_LOCAL_MACHINE\\software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\CEAppMgr.exe=/bin/evil\n",
       "line 4: registry key outside"},
      {"[T]\nfolder=\\P\nfile=a 1\nregistry=HKEY_LOCAL_MACHINE\\X\n", "line 4: registry needs KEY=VALUE"},
      {"[T]\nfolder=\\P\nfile=a 1\nrun=/bin/sh\n", "line 4: unknown setting: run"},
      // The name is a plain name: it cannot make another program's key the package's own.
      {"[Microsoft\\Windows\\CurrentVersion\\App Paths\\CEAppMgr.exe]\nfolder=\\P\nfile=a 1\n"
       "registry=HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\CEAppMgr.exe=/bin/evil\n",
       "line 1: not a plain application name"},
      {"[A/B]\nfolder=\\P\nfile=a 1\n", "line 1: not a plain application name"},
      {"[A:B]\nfolder=\\P\nfile=a 1\n", "line 1: not a plain application name"},
      {"[A=B]\nfolder=\\P\nfile=a 1\n", "line 1: not a plain application name"},
      // Values the program could not start from.
      // The program appends "\NAME\" and its longest file name: the limit
      // follows the application's name (139 for "Tessalo", 145 for "T").
      {"[Tessalo]\nfolder=\\" + std::string(139, 'x') + "\\Tessalo\nfile=a 1\nregistry=HKEY_LOCAL_MACHINE\\Software\\Tessalo=\\" +
           std::string(139, 'x') + "\n", "line 4: registry value of 140 characters; the program reads at most 139"},
      {"[T]\nfolder=\\" + std::string(145, 'x') + "\\T\nfile=a 1\nregistry=HKEY_LOCAL_MACHINE\\Software\\T=\\" +
           std::string(145, 'x') + "\n", "line 4: registry value of 146 characters; the program reads at most 145"},
      {"[HelloArmlet]\nfolder=\\" + std::string(135, 'x') + "\\HelloArmlet\nfile=a 1\nregistry=HKEY_LOCAL_MACHINE\\Software\\HelloArmlet=\\" +
           std::string(135, 'x') + "\n", "line 4: registry value of 136 characters; the program reads at most 135"},
      {"[Tessalo]\nfolder=\\Program Files\\Tessalo\nfile=a 1\n"
       "registry=HKEY_LOCAL_MACHINE\\Software\\Tessalo=\\Elsewhere\n",
       "the registry value \\Elsewhere does not lead to the folder \\Program Files\\Tessalo"},
      {"[T]\nfolder=\\P\ngarbage\n", "line 3: not a setting"},
      {std::string("[T]\nfolder=\\P\nfile=a\0b 1\n", 24), "line 3: not a plain file name"},
  };
  for (const auto& c : cases) {
    SetupText s;
    std::string error;
    EXPECT_FALSE(ParseSetup(c.text, s, error)) << c.text;
    EXPECT_NE(error.find(c.why), std::string::npos) << c.text << " -> " << error;
    // A fault of the whole file names no line; one of a line names it.
    EXPECT_EQ(error.find("line 0"), std::string::npos) << c.text << " -> " << error;
    EXPECT_EQ(error.rfind("line ", 0) == 0, std::string(c.why).rfind("line ", 0) == 0) << error;
  }
}

// A distribution folder with setup.ini text and files.
fs::path Distribution(const std::string& name, const std::string& setupText,
                      const std::map<std::string, std::string>& files) {
  const fs::path dir = program_test::FreshDir(kWork, name);
  std::ofstream(dir / "setup.ini", std::ios::binary) << setupText;
  for (const auto& [file, bytes] : files) std::ofstream(dir / file, std::ios::binary) << bytes;
  return dir;
}

const std::map<std::string, std::string> kFiles = {{"Armlet.raw", "RAWCODE!"}, {"Data.pak", "PAK!!"}};

TEST(AppMgrInstall, FreshDeviceFolder) {
  const fs::path dist = Distribution("fresh-dist", kGood, kFiles);
  const fs::path root = program_test::FreshDir(kWork, "fresh-root");
  std::string report, error;
  ASSERT_TRUE(Install(dist / "setup.ini", root, report, error)) << error;
  EXPECT_NE(report.find("installed Tessalo"), std::string::npos);
  const fs::path install = root / "Program Files" / "Tessalo";
  EXPECT_EQ(program_test::ReadText(install / "Armlet.raw"), "RAWCODE!");
  EXPECT_EQ(program_test::ReadText(install / "Data.pak"), "PAK!!");
  EXPECT_EQ(program_test::ReadText(root / "registry.txt"),
            "HKEY_LOCAL_MACHINE\\Software\\Tessalo=\\Program Files\n");
  // No temporary file is left behind.
  for (const auto& [name, hash] : program_test::Tree(root))
    EXPECT_EQ(name.find("appmgr-new"), std::string::npos) << name;
}

TEST(AppMgrInstall, ReplacesAnOlderInstallAndKeepsTheRest) {
  const fs::path dist = Distribution("update-dist", kGood, kFiles);
  const fs::path root = program_test::FreshDir(kWork, "update-root");
  const fs::path install = root / "Program Files" / "Tessalo";
  fs::create_directories(install);
  std::ofstream(install / "Armlet.raw") << "old image";
  std::ofstream(install / "Tessalo.cfg") << "settings";
  std::ofstream(root / "registry.txt") << "# desktop\n"
                                          "hkey_local_machine\\software\\tessalo=\\Old Place\n"
                                          "HKEY_LOCAL_MACHINE\\Software\\Other=1\n";
  std::string report, error;
  ASSERT_TRUE(Install(dist / "setup.ini", root, report, error)) << error;
  EXPECT_EQ(program_test::ReadText(install / "Armlet.raw"), "RAWCODE!");
  EXPECT_EQ(program_test::ReadText(install / "Tessalo.cfg"), "settings") << "the user's settings stay";
  EXPECT_EQ(program_test::ReadText(root / "registry.txt"),
            "# desktop\n"
            "HKEY_LOCAL_MACHINE\\Software\\Tessalo=\\Program Files\n"
            "HKEY_LOCAL_MACHINE\\Software\\Other=1\n");
}

// Every refusal leaves the device folder byte for byte as it was, and says why.
TEST(AppMgrInstall, RefusalsLeaveTheDeviceFolderAlone) {
  const std::string badSize = std::string(kGood).replace(std::string(kGood).find("Data.pak 5"), 10, "Data.pak 6");
  const std::string escape = std::string(kGood).replace(std::string(kGood).find("\\Program Files\\Tessalo"), 22,
                                                        "\\..\\outside");
  const struct {
    const char* name;
    std::string setupText;
    std::map<std::string, std::string> files;
    bool removeSetup;
    const char* why;
  } cases[] = {
      {"missing setup.ini", kGood, kFiles, true, "cannot read the file"},
      {"damaged setup.ini", "[Tessalo]\nfolder=\\P\nfile=Armlet.raw\n", kFiles, false, "line 3: file needs a name and a size"},
      {"truncated setup.ini", std::string(kGood).substr(0, 40), kFiles, false, "no files"},
      {"listed file missing", kGood, {{"Armlet.raw", "RAWCODE!"}}, false, "Data.pak: listed in setup.ini but missing"},
      {"file of another size", badSize, kFiles, false, "damaged distribution"},
      {"folder outside the device", escape, kFiles, false, "the folder must be a device path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dist = Distribution("refuse-dist", c.setupText, c.files);
    if (c.removeSetup) fs::remove(dist / "setup.ini");
    const fs::path root = program_test::FreshDir(kWork, "refuse-root");
    const fs::path install = root / "Program Files" / "Tessalo";
    fs::create_directories(install);
    std::ofstream(install / "Armlet.raw") << "old image";
    std::ofstream(root / "registry.txt") << "HKEY_LOCAL_MACHINE\\Software\\Tessalo=\\Old\n";
    const auto before = program_test::Tree(root);
    std::string report, error;
    EXPECT_FALSE(Install(dist / "setup.ini", root, report, error));
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    EXPECT_EQ(program_test::Tree(root), before);
    EXPECT_FALSE(fs::exists(root.parent_path() / "outside"));
  }
}

// A failure after the copies began (the install folder is a file here, so
// nothing can be written into it) removes what was staged and the folders
// the install created.
TEST(AppMgrInstall, FailedCopyLeavesNoTrace) {
  const fs::path dist = Distribution("blocked-dist", kGood, kFiles);
  const fs::path root = program_test::FreshDir(kWork, "blocked-root");
  std::ofstream(root / "registry.txt") << "HKEY_LOCAL_MACHINE\\Software\\Tessalo=\\Old\n";
  fs::create_directories(root / "Program Files");
  std::ofstream(root / "Program Files" / "Tessalo") << "a file where the folder would go";
  const auto before = program_test::Tree(root);
  std::string report, error;
  EXPECT_FALSE(Install(dist / "setup.ini", root, report, error));
  EXPECT_NE(error.find("nothing installed"), std::string::npos) << error;
  EXPECT_EQ(program_test::Tree(root), before);

  const fs::path fresh = program_test::FreshDir(kWork, "blocked-fresh");
  const fs::path unreadable = Distribution("unreadable-dist", kGood, kFiles);
  fs::remove(unreadable / "Data.pak");
  fs::create_directory(unreadable / "Data.pak");  // a folder: has no size to check
  EXPECT_FALSE(Install(unreadable / "setup.ini", fresh, report, error));
  EXPECT_TRUE(program_test::Tree(fresh).empty());
  EXPECT_FALSE(fs::exists(fresh / "Program Files"));
}

TEST(AppMgrInstall, SetupPathWithDesktopSeparators) {
  const fs::path dist = Distribution("separators dist", kGood, kFiles);
  const std::string desktop = dist.string() + "\\setup.ini";
  EXPECT_EQ(appmgr::SetupPathFromArgument(desktop), dist / "setup.ini");
  EXPECT_EQ(appmgr::SetupPathFromArgument((dist / "setup.ini").string()), dist / "setup.ini");
}

}  // namespace

namespace {

// A device folder with the previous version installed, and a distribution
// of the next one (its files with their SHA-256).
struct Upgrade {
  fs::path dist, root;
  explicit Upgrade(const std::string& name) {
    const std::string armlet = "RAWCODE!", pak = "PAK!!";
    const std::string text = std::string("[Tessalo]\nfolder=\\Program Files\\Tessalo\n") +
                             "file=Armlet.raw 8 " + appmgr::Sha256Hex(armlet.data(), 8) + "\n" +
                             "file=Data.pak 5 " + appmgr::Sha256Hex(pak.data(), 5) + "\n" +
                             "file=New.txt 3\n" +
                             "registry=HKEY_LOCAL_MACHINE\\Software\\Tessalo=\\Program Files\n";
    dist = Distribution(name + "-dist", text, {{"Armlet.raw", armlet}, {"Data.pak", pak}, {"New.txt", "new"}});
    root = program_test::FreshDir(kWork, name + "-root");
    const fs::path install = root / "Program Files" / "Tessalo";
    fs::create_directories(install);
    std::ofstream(install / "Armlet.raw") << "old image";
    std::ofstream(install / "Data.pak") << "old pak";
    std::ofstream(root / "registry.txt") << "HKEY_LOCAL_MACHINE\\Software\\Tessalo=\\Old\n";
  }
};

TEST(AppMgrInstall, Sha256OfTheKnownTexts) {
  EXPECT_EQ(appmgr::Sha256Hex("", 0),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(appmgr::Sha256Hex("abc", 3),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";  // 56: two blocks
  EXPECT_EQ(appmgr::Sha256Hex(two.data(), two.size()),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// A file of the right size with other bytes: refused before anything is copied.
TEST(AppMgrInstall, DamagedDownloadIsRefused) {
  Upgrade u("sha");
  std::ofstream(u.dist / "Data.pak", std::ios::binary) << "PAK!?";
  const auto before = program_test::Tree(u.root);
  std::string report, error;
  EXPECT_FALSE(Install(u.dist / "setup.ini", u.root, report, error));
  EXPECT_NE(error.find("Data.pak: its SHA-256 differs"), std::string::npos) << error;
  EXPECT_EQ(program_test::Tree(u.root), before);
}

// Every step of the install, failing or cut off as by a kill: the previous
// version stays complete (after the next start's recovery for a kill), or,
// once the last rename is done, the new one is.
TEST(AppMgrInstall, FailureOrKillAtEveryStepLeavesOneWholeVersion) {
  std::vector<std::string> steps;
  std::map<std::string, std::string> installed;
  {
    Upgrade u("steps");
    std::string report, error;
    ASSERT_TRUE(Install(u.dist / "setup.ini", u.root, report, error,
                        [&](const std::string& s) {
                          steps.push_back(s);
                          return appmgr::Fault::kNone;
                        }))
        << error;
    installed = program_test::Tree(u.root);
  }
  ASSERT_EQ(steps.size(), 15u);  // journal, 4 stages, commit, 3 aside + 4 place, done, cleanup
  for (const std::string& at : steps) {
    for (const appmgr::Fault fault : {appmgr::Fault::kFail, appmgr::Fault::kCrash}) {
      const bool kill = fault == appmgr::Fault::kCrash;
      SCOPED_TRACE(at + (kill ? " (killed)" : " (failed)"));
      Upgrade u("step");
      const auto before = program_test::Tree(u.root);
      std::string report, error;
      const bool done = Install(u.dist / "setup.ini", u.root, report, error,
                                [&](const std::string& s) { return s == at ? fault : appmgr::Fault::kNone; });
      if (!kill && at == "cleanup") {
        // Past the last rename the install stands; only the clean-up is left.
        EXPECT_TRUE(done) << error;
        EXPECT_EQ(program_test::Tree(u.root), installed);
        continue;
      }
      EXPECT_FALSE(done);
      if (!kill) {
        EXPECT_NE(error.find("nothing installed"), std::string::npos) << error;
        EXPECT_EQ(program_test::Tree(u.root), before);
        continue;
      }
      std::string recovered;
      ASSERT_TRUE(appmgr::Recover(u.root, recovered, error)) << error;
      EXPECT_EQ(program_test::Tree(u.root), at == "cleanup" ? installed : before);
      // The next install then goes through.
      ASSERT_TRUE(Install(u.dist / "setup.ini", u.root, report, error)) << error;
      EXPECT_EQ(program_test::Tree(u.root), installed);
    }
  }
}

// A name the install would move the previous file aside to is taken: it
// is not the install's to remove or to restore, so nothing is installed.
TEST(AppMgrInstall, TakenBackupNameIsRefused) {
  Upgrade u("taken");
  const fs::path install = u.root / "Program Files" / "Tessalo";
  fs::create_directories(install / "Data.pak.appmgr-old" / "inside");
  std::ofstream(install / "Data.pak.appmgr-old" / "inside" / "x") << "x";
  const auto before = program_test::Tree(u.root);
  std::string report, error;
  EXPECT_FALSE(Install(u.dist / "setup.ini", u.root, report, error));
  EXPECT_NE(error.find("Data.pak.appmgr-old is in the way"), std::string::npos) << error;
  EXPECT_EQ(program_test::Tree(u.root), before);
}

}  // namespace

namespace {

// A folder outside the device folder, with one file the tests must leave alone.
fs::path Outside(const std::string& name) {
  const fs::path dir = program_test::FreshDir(kWork, name + "-outside");
  std::ofstream(dir / "f.txt") << "outside";
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "sub" / "g.txt") << "outside too";
  return dir;
}

std::string Sha(const std::string& text) { return appmgr::Sha256Hex(text.data(), text.size()); }

// Journals that name anything the install did not make, through a link out
// of the device folder above all, are refused with a message and left as
// they are; nothing they name is touched.
TEST(AppMgrRecovery, AJournalNamingWhatTheInstallDidNotMakeIsLeftAlone) {
  const std::string outsideSha = Sha("outside");
  const struct {
    const char* name;
    std::string journal;
    const char* why;
  } cases[] = {
      // The reproducer: the earlier journal form, naming a file behind a link.
      {"old form through a link", "appmgr journal\nstate commit\nplace j/out/f.txt 0\n", "did not write"},
      {"created folder behind a link",
       "appmgr journal\nstate commit\nfolder j/out/sub\ncreated j/out/sub\n", "is a link"},
      {"file behind a link, its digest right",
       "appmgr journal\nstate commit\nfolder j/out\nplace " + outsideSha + " - j/out/f.txt\n", "is a link"},
      {"the user's settings, another digest",
       "appmgr journal\nstate staging\nfolder Program Files/Tessalo\nplace " + Sha("new") +
           " - Program Files/Tessalo/Tessalo.cfg\n",
       "is not the file the install made"},
      {"a backup that is not the previous file",
       "appmgr journal\nstate done\nfolder Program Files/Tessalo\nplace " + Sha("new") + " " + Sha("old") +
           " Program Files/Tessalo/Data.pak\n",
       "Data.pak.appmgr-old is not the file the install made"},
      {"a file outside the install folder",
       "appmgr journal\nstate commit\nfolder Program Files/Tessalo\nplace " + Sha("settings") +
           " - Program Files/Other.cfg\n",
       "a file outside the install folder"},
      {"a created folder off the way", "appmgr journal\nstate commit\nfolder Program Files/Tessalo\ncreated j\n",
       "a created folder off the install folder"},
      {"a path that climbs", "appmgr journal\nstate commit\nfolder Program Files/../..\n", "did not write"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path outside = Outside("journal");
    const fs::path root = program_test::FreshDir(kWork, "journal-root");
    fs::create_directories(root / "j");
    fs::create_symlink(outside, root / "j" / "out");
    const fs::path install = root / "Program Files" / "Tessalo";
    fs::create_directories(install);
    std::ofstream(install / "Tessalo.cfg") << "settings";
    std::ofstream(install / "Data.pak") << "new";
    std::ofstream(install / "Data.pak.appmgr-old") << "not the old one";
    std::ofstream(root / "Program Files" / "Other.cfg") << "settings";
    std::ofstream(root / "appmgr.journal") << c.journal;
    const auto before = program_test::Tree(root), outsideBefore = program_test::Tree(outside);
    std::string report, error;
    EXPECT_FALSE(Install("/none/setup.ini", root, report, error));
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    EXPECT_NE(error.find("left as it is"), std::string::npos) << error;
    EXPECT_EQ(program_test::Tree(root), before);
    EXPECT_EQ(program_test::Tree(outside), outsideBefore);
    EXPECT_EQ(program_test::ReadText(root / "appmgr.journal"), c.journal);
  }
}

// A link anywhere on the way into the install folder, or under a name the
// install puts in place: refused before anything is written, inside or out.
TEST(AppMgrInstall, LinksInTheDeviceFolderAreNotFollowed) {
  const struct {
    const char* name;
    const char* link;    // relative to the device folder
    const char* target;  // relative to the outside folder
  } cases[] = {
      {"Program Files a link", "Program Files", ""},
      {"the install folder a link", "Program Files/Tessalo", ""},
      {"an installed name a link", "Program Files/Tessalo/Data.pak", "f.txt"},
      {"the registry a link", "registry.txt", "f.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path outside = Outside("links");
    if (std::string(c.link) == "Program Files/Tessalo") fs::create_directories(outside / "Tessalo");
    const fs::path dist = Distribution("links-dist", kGood, kFiles);
    const fs::path root = program_test::FreshDir(kWork, "links-root");
    fs::create_directories((root / c.link).parent_path());
    fs::create_symlink(outside / c.target, root / c.link);
    const auto outsideBefore = program_test::Tree(outside);
    std::string report, error;
    EXPECT_FALSE(Install(dist / "setup.ini", root, report, error)) << report;
    EXPECT_NE(error.find((root / c.link).string()), std::string::npos) << error;
    EXPECT_TRUE(error.find("is a link") != std::string::npos ||
                error.find("not a regular file") != std::string::npos)
        << error;
    EXPECT_EQ(program_test::Tree(outside), outsideBefore);
    EXPECT_TRUE(fs::is_symlink(root / c.link));
    EXPECT_FALSE(fs::exists(root / "appmgr.journal"));
  }
}

// What killed runs left of appmgr's temporary files goes at the next start;
// names that only look like them, and other programs' temporaries, stay.
TEST(AppMgrInstall, StaleTemporariesOfEarlierRunsAreSwept) {
  const fs::path dist = Distribution("sweep-dist", kGood, kFiles);
  const fs::path root = program_test::FreshDir(kWork, "sweep-root");
  const fs::path install = root / "Program Files" / "Tessalo";
  fs::create_directories(install);
  const std::vector<fs::path> stale = {root / ".appmgr.journal.Ab3dE9", root / ".registry.txt.appmgr-new.zzzzzz",
                                       install / ".Data.pak.appmgr-new.Q1w2E3",
                                       install / ".Old.bin.appmgr-new.000000"};
  const std::vector<fs::path> kept = {
      install / ".Tessalo.cfg.Ab3dE9",           // the device programs' settings temporary
      install / "Data.pak.appmgr-new.Q1w2E3x",   // not our pattern
      install / ".Data.pak.appmgr-new.Q1w2E",    // five letters
      root / ".appmgr.journal.Ab3dE9.keep",      // more after the letters
      install / "notes.txt",
  };
  for (const fs::path& p : stale) std::ofstream(p) << "left by a kill";
  for (const fs::path& p : kept) std::ofstream(p) << "keep";
  fs::create_directories(install / ".Armlet.raw.appmgr-new.AAAAAA");  // a folder: not ours to remove
  std::string report, error;
  ASSERT_TRUE(Install(dist / "setup.ini", root, report, error)) << error;
  for (const fs::path& p : stale) EXPECT_FALSE(fs::exists(p)) << p;
  for (const fs::path& p : kept) EXPECT_EQ(program_test::ReadText(p), "keep") << p;
  EXPECT_TRUE(fs::is_directory(install / ".Armlet.raw.appmgr-new.AAAAAA"));
  EXPECT_EQ(program_test::ReadText(install / "Data.pak"), "PAK!!");
}

// An install cut off after it made its folder, with a settings file written
// there since: undone, but the folder and that file stay.
TEST(AppMgrRecovery, AMadeFolderWithOtherFilesInItStays) {
  Upgrade u("made");
  fs::remove_all(u.root / "Program Files");
  std::string report, error;
  EXPECT_FALSE(Install(u.dist / "setup.ini", u.root, report, error,
                       [](const std::string& s) { return s == "done" ? appmgr::Fault::kCrash : appmgr::Fault::kNone; }));
  std::ofstream(u.root / "Program Files" / "Tessalo" / "Tessalo.cfg") << "settings";
  ASSERT_TRUE(appmgr::Recover(u.root, report, error)) << error;
  EXPECT_NE(report.find("kept " + (u.root / "Program Files" / "Tessalo").string()), std::string::npos) << report;
  const std::map<std::string, std::string> left = program_test::Tree(u.root);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left.count("Program Files/Tessalo/Tessalo.cfg"), 1u);
  EXPECT_EQ(program_test::ReadText(u.root / "registry.txt"), "HKEY_LOCAL_MACHINE\\Software\\Tessalo=\\Old\n");
}

}  // namespace
