// Files of an open folder (folder.h), on a POSIX system: the *at calls
// relative to the folder's descriptor. Platform layer: POSIX file calls.
#include "platform/files/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/machine/device_folder.h"

namespace platform {

bool OpenFolder(const std::string& path, Folder& folder) {
  folder.path = path;
  folder.fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return folder.fd >= 0;
}

bool OpenFolderBeneath(const std::string& root, const std::string& relative, Folder& folder) {
  folder.path = relative.empty() ? root : root + "/" + relative;
  folder.fd = OpenBeneath(root, relative, O_RDONLY | O_DIRECTORY);
  return folder.fd >= 0;
}

bool DuplicateFolder(const Folder& from, Folder& to) {
  to.path = from.path;
  to.fd = ::fcntl(from.fd, F_DUPFD_CLOEXEC, 0);
  return to.fd >= 0;
}

void CloseFolder(Folder& folder) {
  if (folder.fd >= 0) ::close(folder.fd);
  folder.fd = -1;
}

int CreateExclusiveIn(const Folder& folder, const std::string& name, int mode) {
  return ::openat(folder.fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

int RenameIn(const Folder& folder, const std::string& from, const std::string& to) {
  return ::renameat(folder.fd, from.c_str(), folder.fd, to.c_str());
}

int RemoveIn(const Folder& folder, const std::string& name) {
  return ::unlinkat(folder.fd, name.c_str(), 0);
}

int StatIn(const Folder& folder, const std::string& name, struct stat& info) {
  return ::fstatat(folder.fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW);
}

int SyncFolder(const Folder& folder) { return ::fsync(folder.fd); }

int RemoveNameIn(int fd, const char* name) { return ::unlinkat(fd, name, 0); }

std::vector<std::string> NamesIn(const Folder& folder) {
  std::vector<std::string> names;
  const int listing = ::openat(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return names;
  DIR* dir = ::fdopendir(listing);
  if (dir == nullptr) {
    ::close(listing);
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

}  // namespace platform
