// A folder held open while files in it are made, renamed and removed, so
// that each name is resolved relative to the folder opened at the start and
// not by its path again: a folder swapped for a link meanwhile cannot
// redirect the work. On a system with no folder descriptors (the board's
// host files) the calls go by the folder's path.
#pragma once
#include <sys/stat.h>

#include <string>
#include <vector>

namespace platform {

struct Folder {
  int fd = -1;       // the open folder; -1 where the system has none (or once closed)
  std::string path;  // as opened, for messages and for systems without descriptors
};

// Opens the folder at `path` (links followed, as any path given by the
// user). false with errno.
bool OpenFolder(const std::string& path, Folder& folder);
// Opens the folder `relative` of the device folder `root` without leaving it
// (OpenBeneath). false with errno.
bool OpenFolderBeneath(const std::string& root, const std::string& relative, Folder& folder);
// A second handle on the same folder, to be closed on its own.
bool DuplicateFolder(const Folder& from, Folder& to);
void CloseFolder(Folder& folder);

// The calls of the folder's files by name, as openat(2) (no link followed
// for the file itself), renameat(2) within the folder, unlinkat(2),
// fstatat(2) without following a link, and fsync(2) of the folder. Each
// returns -1 with errno on failure.
int CreateExclusiveIn(const Folder& folder, const std::string& name, int mode);
int RenameIn(const Folder& folder, const std::string& from, const std::string& to);
int RemoveIn(const Folder& folder, const std::string& name);
int StatIn(const Folder& folder, const std::string& name, struct stat& info);
int SyncFolder(const Folder& folder);
// unlinkat(2) of `name` in the folder descriptor `fd`, and nothing else, so
// that a signal handler may call it (-1 where there are no descriptors).
int RemoveNameIn(int fd, const char* name);
// The names in the folder ("." and ".." left out); empty where it cannot be listed.
std::vector<std::string> NamesIn(const Folder& folder);

}  // namespace platform
