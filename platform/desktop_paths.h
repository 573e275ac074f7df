// Desktop-side paths of the device programs: the default device folder and
// the folders the shots go to.
#pragma once
#include <string>

namespace platform {

// "device" beside the running executable.
std::string DefaultDeviceFolder();
// Makes `path` and its parents; false + message when it cannot.
bool MakeFolders(const std::string& path, std::string& error);

}  // namespace platform
