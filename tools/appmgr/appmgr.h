// appmgr: our stand-in for the desktop's application manager. It reads the
// "setup.ini" of a distribution folder and installs what it lists into a
// device folder.
//
// setup.ini, one setting a line ('#' starts a comment line):
//   [Tessalo]                                   the application's name
//   folder=\Program Files\Tessalo               device folder to install into
//   file=Armlet.raw 148260                      a file beside setup.ini and its size
//   registry=HKEY_LOCAL_MACHINE\Software\Tessalo=\Program Files
//                                               a registry default value to set
// Exactly one name and one folder, at least one file; file names are plain
// names (no folders); the folder lies below the root, every part a plain
// name; registry keys are the application's own:
// HKEY_LOCAL_MACHINE\Software\NAME and the keys below it.
//
// The install changes nothing until everything has been checked: setup.ini
// read and understood, every listed file present with its listed size.
// Files are then copied under temporary names beside their places and
// renamed into place, and the registry file is rewritten the same way, so a
// failure never leaves a half-installed program.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace appmgr {

struct SetupFile {
  std::string name;   // file name, in the distribution folder and the install folder
  uint64_t size = 0;
};

struct RegistryEntry {
  std::string key, value;
};

struct Setup {
  std::string application;
  std::string folder;  // device path
  std::vector<SetupFile> files;
  std::vector<RegistryEntry> registry;
};

// Parses the text of setup.ini. false with the reason (and line) in `error`.
bool ParseSetup(const std::string& text, Setup& setup, std::string& error);

// Installs from setup.ini at `setupPath` into the device folder `root`.
// On failure nothing in `root` has changed and `error` says why. On success
// `report` says what was installed.
bool Install(const std::filesystem::path& setupPath, const std::filesystem::path& root,
             std::string& report, std::string& error);

// The path a command line gives for setup.ini: the desktop's backslashes are
// separators here, unless the path exists as written.
std::filesystem::path SetupPathFromArgument(const std::string& argument);

}  // namespace appmgr
