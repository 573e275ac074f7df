#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/device_folder.h"

namespace fs = std::filesystem;
using platform::RegistryFile;
using platform::ResolveDevicePath;

namespace {

TEST(DeviceFolder, PathsStayInsideTheFolder) {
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
  fs::remove(dir / "registry.txt");
  EXPECT_FALSE(RegistryFile::HasKey(root, "HKEY_LOCAL_MACHINE\\Software\\Tessalo"));
  {
    std::ofstream out(dir / "registry.txt", std::ios::binary);
    out << "# comment\r\n"
           "HKEY_LOCAL_MACHINE\\Software\\Tessalo=\\Program Files\r\n"
           "HKEY_LOCAL_MACHINE\\Software\\Other\\Deeper=x=y\n"
           "HKEY_LOCAL_MACHINE\\Software\\Empty=\n"
           "no separator here\n";
  }
  EXPECT_TRUE(RegistryFile::HasKey(root, "HKEY_LOCAL_MACHINE\\Software\\Tessalo"));
  EXPECT_TRUE(RegistryFile::HasKey(root, "hkey_local_machine\\software\\TESSALO"));
  EXPECT_EQ(*RegistryFile::DefaultValue(root, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessalo"),
            "\\Program Files");
  // A key that only has subkeys exists but has no default value.
  EXPECT_TRUE(RegistryFile::HasKey(root, "HKEY_LOCAL_MACHINE\\Software\\Other"));
  EXPECT_FALSE(RegistryFile::DefaultValue(root, "HKEY_LOCAL_MACHINE\\Software\\Other"));
  EXPECT_EQ(*RegistryFile::DefaultValue(root, "HKEY_LOCAL_MACHINE\\Software\\Other\\Deeper"),
            "x=y");
  EXPECT_EQ(*RegistryFile::DefaultValue(root, "HKEY_LOCAL_MACHINE\\Software\\Empty"), "");
  EXPECT_FALSE(RegistryFile::HasKey(root, "HKEY_LOCAL_MACHINE\\Software\\Tess"));
  EXPECT_FALSE(RegistryFile::HasKey(root, "HKEY_LOCAL_MACHINE\\Software\\Tessalo\\Sub"));
}

}  // namespace
