// What the machine asks of its operating system, on a board that
// has none: one program runs, so the instance lock is always had; there are
// no signals; every address fits a 32-bit field, so memory "below 4 GiB" is
// the C library's heap; there is no PNG writer (shots are for the desktop);
// a device-folder path opens as the file of that name, since the board's
// files (the host's, through semihosting) have no links to leave the
// folder by; the default device folder is "device", made with the firmware.
#include <fcntl.h>

#include <cstdlib>
#include <cstring>

#include "platform/machine/desktop_paths.h"
#include "platform/machine/device_folder.h"
#include "platform/files/folder.h"
#include "platform/machine/instance_lock.h"
#include "platform/machine/low_memory.h"
#include "platform/files/png_file.h"
#include "platform/machine/quit_signal.h"

namespace platform {

int AcquireInstanceLock(const std::string&, InstanceLock& lock, pid_t& holder) {
  lock.fd = -1;
  holder = 0;
  return 1;
}
void ReleaseInstanceLock(InstanceLock&) {}
void RequestForeground(pid_t) {}
bool TakeForegroundRequest() { return false; }

void InstallQuitSignals() {}
int QuitSignal() { return 0; }
void InstallSignalHandler(int, void (*)(int)) {}

void* AllocateLow(size_t size, bool) { return std::calloc(1, size); }
bool FreeLow(void* block) {
  std::free(block);
  return true;
}

namespace {
bool NoPng(const std::string& path, std::string& error) {
  error = "cannot write " + path + ": this board writes no PNG pictures";
  return false;
}
}  // namespace

bool WritePng(const std::string& path, const uint16_t*, int, int, std::string& error) {
  return NoPng(path, error);
}
bool WritePng(OutputFile& file, const uint16_t*, int, int, std::string& error) {
  file.Abandon();
  return NoPng(file.path(), error);
}

int OpenBeneath(const std::string& root, const std::string& relative, int flags, int mode) {
  return OpenWithoutLinks(root, relative, flags, mode);
}
int OpenWithoutLinks(const std::string& root, const std::string& relative, int flags, int mode) {
  const std::string path = relative.empty() ? root : root + "/" + relative;
  return ::open(path.c_str(), flags, mode);
}
bool WritableBeneath(const std::string&, const std::string&) { return true; }
// No folder descriptors: a folder is its path (OutputFile::OpenIn writes by it).
bool OpenFolderBeneath(const std::string& root, const std::string& relative, Folder& folder) {
  folder = Folder{-1, relative.empty() ? root : root + "/" + relative};
  return true;
}
void CloseFolder(Folder&) {}

std::string DefaultDeviceFolder(const std::string&) { return "device"; }
// The board's device folder is made with the firmware, not from installed data.
bool PrepareDeviceFolder(const std::string&, std::string&, const std::string&) { return true; }
bool MakeFolders(const std::string& path, std::string& error) {
  error = "cannot make the folder " + path + " on this board";
  return false;
}

}  // namespace platform
