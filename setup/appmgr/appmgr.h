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
// read and understood, every listed file present with its listed size and
// SHA-256, the install folder and the names it puts in place free of links.
// A journal in the device folder then records what the install changes (the
// SHA-256 of each new file and of the one it replaces); files are copied
// under temporary names beside their places, the previous ones moved aside
// and the new ones renamed into place, the registry file the same way. A
// failure, or a run cut off at any point, leaves (after the next start's
// recovery) the previous version complete.
//
// Inside the device folder appmgr follows no link: every path is opened
// from the folder one part at a time, and every write, rename and removal
// is made relative to the folder so opened. Recovery touches only what its
// journal says the install made, and only when it is that; a journal that
// names anything else is refused and left as it is. Stale temporaries of
// killed runs (".NAME.appmgr-new.XXXXXX", ".appmgr.journal.XXXXXX") are
// swept at the next start. One appmgr at a time works in a device folder.
//
// file= lines may give the SHA-256 after the size:
//   file=Data.pak 58865 6b1f...64 hex digits
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace appmgr {

struct SetupFile {
  std::string name;   // file name, in the distribution folder and the install folder
  uint64_t size = 0;
  std::string sha256;  // 64 lowercase hex digits, or "" when setup.ini gives none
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

// For tests: what happens at a named step of the install ("journal",
// "stage NAME", "commit", "aside NAME", "place NAME", "done", "cleanup"):
// nothing, the step fails, or the run stops there as if killed.
enum class Fault { kNone, kFail, kCrash };
using StepHook = std::function<Fault(const std::string& step)>;

// Installs from setup.ini at `setupPath` into the device folder `root`,
// after settling an install an earlier run was cut off in (Recover). On
// failure nothing in `root` has changed and `error` says why. On success
// `report` says what was installed.
bool Install(const std::filesystem::path& setupPath, const std::filesystem::path& root,
             std::string& report, std::string& error, const StepHook& hook = {});

// Settles the device folder's install journal, if there is one: an install
// cut off before its last rename is undone (the previous files back in
// place, staged files and created folders removed), one cut off after it
// is finished. `report` says which; false with `error` when it cannot.
bool Recover(const std::filesystem::path& root, std::string& report, std::string& error);

// The path a command line gives for setup.ini: the desktop's backslashes are
// separators here, unless the path exists as written.
std::filesystem::path SetupPathFromArgument(const std::string& argument);

}  // namespace appmgr
