// Desktop-side paths of the device programs: the default device folder (in
// the build tree, or the user's own for an installed program), the folders
// the shots go to, and the free name of a new screenshot.
#pragma once
#include <string>

namespace platform {

// The device folder used without --root: "device" beside the running
// executable (the build tree). For an installed program, which finds no
// such folder but its data in PREFIX/share/tessalo/device, the user's data
// folder: $XDG_DATA_HOME/tessalo (by default ~/.local/share/tessalo).
std::string DefaultDeviceFolder();
// The installed device data (PREFIX/share/tessalo/device) when the running
// program is an installed one, else "".
std::string InstalledDeviceData();
// The user's data folder for Tessalo: $XDG_DATA_HOME/tessalo, or
// $HOME/.local/share/tessalo.
std::string UserDeviceFolder();
// For an installed program using the user's device folder: makes it on the
// first start from the installed data, and brings in the installed files
// that changed since (a newer install); the user's own files (settings) are
// left alone. Nothing to do (true) for any other folder. false +
// "cannot write PATH: REASON".
bool PrepareDeviceFolder(const std::string& root, std::string& error);

// Where F12 screenshots go without --screenshot-dir: $XDG_PICTURES_DIR
// (the environment, else ~/.config/user-dirs.dirs, else ~/Pictures) + "/Tessalo".
std::string ScreenshotFolder();
// A name in `folder` that no file has yet: "Tessalo-YYYY-MM-DD-HHMMSS.png"
// for the local time `when`, with "-2", "-3"... added when taken.
std::string FreeScreenshotPath(const std::string& folder, long long when);

// Makes `path` and its parents; false + "cannot write PATH: REASON".
bool MakeFolders(const std::string& path, std::string& error);

}  // namespace platform
