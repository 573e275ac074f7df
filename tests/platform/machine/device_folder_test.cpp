/*
 * Checks that device paths, the registry file and file opening stay confined to one host folder.
 * Pure text mapping is tested first, then lookups in a registry.txt written by the test, then
 * opening through real links and FIFOs. For the last part a fixture builds a fresh tree for each
 * test, with a file beside the device folder and links that lead to it, and removes the tree
 * afterwards. Tests try to reach the outer file and then read it back to see that its text is
 * unchanged. Whether links that stay inside may be followed is probed at run time, since it
 * depends on the kernel.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__linux__) && defined(SYS_openat2)
#include <linux/openat2.h>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/machine/device_folder.h"
#include "platform/machine/instance_lock.h"

namespace fs = std::filesystem;
using platform::RegistryFile;
using platform::ResolveDevicePath;

namespace {

TEST(DeviceFolder, PathsStayInsideTheFolder) {
  // A component that is exactly ".." refuses the path even where the result would stay inside, as
  // in a/../b, while a..b is an ordinary name. Empty and "." components vanish, so \a/b\\c becomes
  // /dev/a/b/c. UTF-16 comes out as UTF-8: u00e9 turns into the bytes c3 a9.
  struct Case {
    const char16_t* path;
    const char* expected;  // null: refused
  } cases[] = {
      {u"\\Program Files\\Tessalo\\Data.pak", "/dev/Program Files/Tessalo/Data.pak"},
      {u"\\Data.pak", "/dev/Data.pak"},
      {u"Data.pak", "/dev/Data.pak"},
      {u"\\a/b\\\\c", "/dev/a/b/c"},
      {u"\\.\\a", "/dev/a"},
      {u"\\", "/dev"},
      {u"\\..\\etc\\passwd", nullptr},
      {u"\\a\\..\\..\\b", nullptr},
      {u"a/../b", nullptr},
      {u"\\a..b", "/dev/a..b"},
      {u"\\\u00e9t\u00e9", "/dev/\xc3\xa9t\xc3\xa9"},
  };
  for (const Case& c : cases) {
    const auto out = ResolveDevicePath("/dev", c.path);
    if (c.expected == nullptr) {
      // The streamed text is evaluated only when the check fails, that is when out holds a value,
      // so *out is not read while empty.
      EXPECT_FALSE(out.has_value()) << *out;
    } else {
      ASSERT_TRUE(out.has_value()) << c.expected;
      EXPECT_EQ(*out, c.expected);
    }
  }
}

TEST(DeviceFolder, RegistryFile) {
  const fs::path dir = fs::path(testing::TempDir()) / "registry_test";
  fs::create_directories(dir);
  const std::string root = dir.string();
  // An earlier run may have left the file in the temporary folder, and the first lookup needs it
  // absent.
  fs::remove(dir / "registry.txt");
  EXPECT_FALSE(RegistryFile::HasKey(root, "HKEY_LOCAL_MACHINE\\Software\\Tessalo"));
  {
    // Binary mode keeps the mixed line ends as written, and the first value must come back without
    // its \r. The inner block closes the stream, so the text is on disk before the lookups.
    std::ofstream out(dir / "registry.txt", std::ios::binary);
    out << "# comment\r\n"
           "HKEY_LOCAL_MACHINE\\Software\\Tessalo=\\Program Files\r\n"
           "HKEY_LOCAL_MACHINE\\Software\\Other\\Deeper=x=y\n"
           "HKEY_LOCAL_MACHINE\\Software\\Empty=\n"
           "no separator here\n";
  }
  EXPECT_TRUE(RegistryFile::HasKey(root, "HKEY_LOCAL_MACHINE\\Software\\Tessalo"));
  // Key names match without regard to case.
  EXPECT_TRUE(RegistryFile::HasKey(root, "hkey_local_machine\\software\\TESSALO"));
  EXPECT_EQ(*RegistryFile::DefaultValue(root, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessalo"),
            "\\Program Files");
  // A key that only has subkeys exists but has no default value.
  EXPECT_TRUE(RegistryFile::HasKey(root, "HKEY_LOCAL_MACHINE\\Software\\Other"));
  EXPECT_FALSE(RegistryFile::DefaultValue(root, "HKEY_LOCAL_MACHINE\\Software\\Other"));
  // The first "=" ends the key; later ones belong to the value.
  EXPECT_EQ(*RegistryFile::DefaultValue(root, "HKEY_LOCAL_MACHINE\\Software\\Other\\Deeper"),
            "x=y");
  // An empty value is still a value, unlike the missing one of Other above.
  EXPECT_EQ(*RegistryFile::DefaultValue(root, "HKEY_LOCAL_MACHINE\\Software\\Empty"), "");
  // A parent key matches only up to a backslash, so Tess does not exist just because Tessalo does,
  // and a key does not imply subkeys.
  EXPECT_FALSE(RegistryFile::HasKey(root, "HKEY_LOCAL_MACHINE\\Software\\Tess"));
  EXPECT_FALSE(RegistryFile::HasKey(root, "HKEY_LOCAL_MACHINE\\Software\\Tessalo\\Sub"));
}

}  // namespace

namespace {

// Whether the kernel resolves paths beneath a folder (openat2). Without it
// (older kernels, qemu's user mode) the folder is opened component by
// component and every link is refused, even one that stays inside.
bool KernelResolvesBeneath() {
#if defined(__linux__) && defined(SYS_openat2)
  // The kernel rejects nonzero fields it does not know, and a mode without O_CREAT, so everything
  // starts at zero.
  struct open_how how = {};
  how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH;
  const int fd = static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, ".", &how, sizeof how));
  if (fd >= 0) ::close(fd);
  // ENOSYS means there is no such call, and EPERM is what a sandbox's call filter may answer.
  // Other errors show that the call exists.
  return fd >= 0 || (errno != ENOSYS && errno != EPERM);
#else
  return false;
#endif
}

// A device folder with a file outside it and links of each kind.
struct SealedFolder : ::testing::Test {
  fs::path base, root, outside;
  void SetUp() override {
    base = fs::path(testing::TempDir()) /
           ("sealed_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Leftovers of an aborted run would make create_symlink throw, since it does not replace an
    // existing name.
    fs::remove_all(base);
    root = base / "device";
    fs::create_directories(root / "Program Files" / "Tessalo");
    outside = base / "outside.txt";
    std::ofstream(outside) << "keep me";
    std::ofstream(root / "inside.txt") << "inside";
    fs::create_symlink(outside, root / "out.lnk");
    fs::create_symlink("inside.txt", root / "in.lnk");
    // Makes Program Files/up/outside.txt a name for the outer file, with the link in the middle of
    // the path instead of at its end.
    fs::create_directory_symlink(base, root / "Program Files" / "up");
  }
  void TearDown() override { fs::remove_all(base); }
  std::string Outside() const {
    std::ifstream in(outside);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST_F(SealedFolder, LinksAreFollowedOnlyWhileTheyStayInside) {
  using platform::OpenBeneath;
  const bool linksInside = KernelResolvesBeneath();
  struct Case {
    const char* relative;
    int flags;
    bool opens;
  } cases[] = {
      {"inside.txt", O_RDONLY, true},
      {"in.lnk", O_RDONLY, linksInside},
      {"out.lnk", O_RDONLY, false},
      {"out.lnk", O_WRONLY | O_TRUNC, false},
      {"Program Files/up/outside.txt", O_RDONLY, false},
      {"Program Files/up/outside.txt", O_RDWR | O_CREAT, false},
      {"Program Files/up/new.txt", O_RDWR | O_CREAT, false},
      {"Program Files/Tessalo/new.txt", O_RDWR | O_CREAT, true},
  };
  for (const Case& c : cases) {
    // A refused open must also leave no trace: O_TRUNC through out.lnk would empty the outer file
    // and O_CREAT through up would make new.txt in base. Both are checked after the loop.
    const int fd = OpenBeneath(root.string(), c.relative, c.flags, 0644);
    EXPECT_EQ(fd >= 0, c.opens) << c.relative;
    if (fd >= 0) close(fd);
    // Without openat2 no link is followed at all, the inside one included.
    const bool linked = std::string(c.relative).find(".lnk") != std::string::npos ||
                        std::string(c.relative).find("/up/") != std::string::npos;
    // Tessalo/new.txt exists by now, made by the open above; O_CREAT without O_EXCL accepts that.
    const int strict = platform::OpenWithoutLinks(root.string(), c.relative, c.flags, 0644);
    EXPECT_EQ(strict >= 0, c.opens && !linked) << c.relative << " without openat2";
    if (strict >= 0) close(strict);
  }
  EXPECT_EQ(Outside(), "keep me");
  EXPECT_FALSE(fs::exists(base / "new.txt"));
}

TEST_F(SealedFolder, WritesReplaceOnlyWhatLiesInside) {
  using platform::WritableBeneath;
  // The file need not exist yet, but its folder must: missing/x.txt below is refused.
  EXPECT_TRUE(WritableBeneath(root.string(), "Program Files/Tessalo/Tessalo.cfg"));
  EXPECT_TRUE(WritableBeneath(root.string(), "inside.txt"));
  EXPECT_EQ(WritableBeneath(root.string(), "in.lnk"), KernelResolvesBeneath());
  EXPECT_FALSE(WritableBeneath(root.string(), "out.lnk"));
  EXPECT_FALSE(WritableBeneath(root.string(), "Program Files/up/outside.txt"));
  EXPECT_FALSE(WritableBeneath(root.string(), "missing/x.txt"));
  // A FIFO would hold the write until someone reads it.
  ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0644), 0);
  fs::create_symlink("fifo", root / "fifo.lnk");
  // Where inside links are followed, fifo.lnk is refused for the kind of its target, not for where
  // it leads.
  EXPECT_FALSE(WritableBeneath(root.string(), "fifo"));
  EXPECT_FALSE(WritableBeneath(root.string(), "fifo.lnk"));
  EXPECT_FALSE(WritableBeneath(root.string(), "Program Files"));
}

// A symbolic link named instance.lock that leads out is not opened, so
// the file it names is neither truncated nor written.
TEST_F(SealedFolder, InstanceLockThroughALinkOut) {
  fs::create_symlink(outside, root / "instance.lock");
  platform::InstanceLock lock;
  pid_t holder = 0;
  EXPECT_EQ(platform::AcquireInstanceLock(root.string(), lock, holder), -1);
  EXPECT_EQ(Outside(), "keep me");
}

// A FIFO under the registry's name is not waited on: it reads as empty.
TEST_F(SealedFolder, RegistryThatIsAFifo) {
  ASSERT_EQ(mkfifo((root / "registry.txt").c_str(), 0644), 0);
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
  // regression would show as a hang.
  EXPECT_FALSE(RegistryFile::HasKey(root.string(), "HKEY_LOCAL_MACHINE\\Software\\Tessalo"));
  // The name must be free before the link can be made.
  fs::remove(root / "registry.txt");
  fs::create_symlink(outside, root / "registry.txt");
  EXPECT_FALSE(RegistryFile::DefaultValue(root.string(), "keep me").has_value());
}

}  // namespace
