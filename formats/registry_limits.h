// How long the install folder the registry names may be: the host shell
// keeps it in a fixed buffer, and the installer refuses to write a longer
// value. Shared by the host shell and appmgr; constants only.
#pragma once

namespace formats {

// The install folder buffer: 160 wide characters, terminator included.
constexpr int kInstallFolderChars = 160;
// Longest registry value accepted: the suffix "\Tessalo\" (9), the longest
// file name "Tessalo.cfg" (11) and the terminator must still fit.
constexpr int kLongestFolderValue = kInstallFolderChars - 9 - 11 - 1;  // 139
// The same for an application whose install folder is not "Tessalo": its
// suffix "\FOLDER\" has folderChars + 2 characters.
constexpr int LongestFolderValue(int folderChars) {
  return kInstallFolderChars - (folderChars + 2) - 11 - 1;
}
static_assert(LongestFolderValue(7) == kLongestFolderValue);

}  // namespace formats
