// One running program per device folder: the first start holds an exclusive
// flock(2) on DIR/instance.lock (with its process id inside, for the
// come-forward request); a later start finds it held and can ask the holder
// to come forward (a SIGUSR1 that the holder turns into "raise the window").
// The lock is the flock, not the file: the file is opened without following
// a link and without truncating it, and written only once it is known to be
// a regular file of the device folder with no other name; the holder
// removes it when it lets go, so no instance.lock stays behind a run.
#pragma once
#include <string>
#include <sys/types.h>

namespace platform {

struct InstanceLock {
  int fd = -1;      // the lock file, held
  int folder = -1;  // the device folder it lies in
  std::string problem;  // why no lock could be made, after AcquireInstanceLock gave -1
  bool noFolder = false;  // ... because the device folder itself is missing
};

// Installs the come-forward handler, then tries the lock. Returns 1 when
// this process now holds it, 0 when another one does (its id in `holder`,
// 0 if unreadable), -1 when no lock can be made (the reason, naming the
// file, in lock.problem): no device folder, a read-only one, or something
// under the name that is not ours to write (a link, a FIFO, a folder, a
// file with another name elsewhere).
int AcquireInstanceLock(const std::string& root, InstanceLock& lock, pid_t& holder);
// Removes the lock file and lets go of the lock.
void ReleaseInstanceLock(InstanceLock& lock);
// Asks the holder to come forward.
void RequestForeground(pid_t holder);
// true once per received request.
bool TakeForegroundRequest();

}  // namespace platform
