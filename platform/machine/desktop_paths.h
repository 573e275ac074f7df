// Desktop-side paths of the device programs: the default device folder (in
// the build tree, or the user's own for an installed program), the folders
// the shots go to, and the free name of a new screenshot.
#pragma once
#include <string>

namespace platform {

// The paths below are an application's own, named after its install folder
// (`application`): the user's data folder takes the name in lower case, the
// pictures folder and the screenshot names as it is. The system's programs
// (enginedemo, armlethost, the launcher and the installer) are "Tessalo".
inline constexpr char kSystemApplication[] = "Tessalo";

// The device folder used without --root: "device" beside the running
// executable (the build tree). For an installed program, which finds no
// such folder but its data in PREFIX/share/tessalo/device (for the system's
// programs; PREFIX/share/NAME/device for an application NAME), the user's
// data folder: $XDG_DATA_HOME/tessalo (by default ~/.local/share/tessalo).
std::string DefaultDeviceFolder(const std::string& application = kSystemApplication);
// The installed device data (PREFIX/share/tessalo/device) when the running
// program is an installed one, else "".
std::string InstalledDeviceData(const std::string& application = kSystemApplication);
// The name of the application's data folder: its name in lower case.
inline std::string UserDeviceFolderName(const std::string& application) {
  std::string name = application;
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}
// The user's data folder for the application: $XDG_DATA_HOME/tessalo, or
// $HOME/.local/share/tessalo.
std::string UserDeviceFolder(const std::string& application = kSystemApplication);
// For an installed program using the user's device folder: makes it on the
// first start from the installed data, and brings in the installed files
// that changed since (a newer install); the user's own files (settings) are
// left alone. Nothing to do (true) for any other folder. false +
// "cannot write PATH: REASON".
bool PrepareDeviceFolder(const std::string& root, std::string& error,
                         const std::string& application = kSystemApplication);

// Where F12 screenshots go without --screenshot-dir: $XDG_PICTURES_DIR
// (the environment, else ~/.config/user-dirs.dirs, else ~/Pictures) + "/Tessalo".
std::string ScreenshotFolder(const std::string& application = kSystemApplication);
// A name in `folder` that no file has yet: "Tessalo-YYYY-MM-DD-HHMMSS.png"
// for the local time `when`, with "-2", "-3"... added when taken.
std::string FreeScreenshotPath(const std::string& folder, long long when,
                               const std::string& application = kSystemApplication);

// Makes `path` and its parents; false + "cannot write PATH: REASON".
bool MakeFolders(const std::string& path, std::string& error);

}  // namespace platform
