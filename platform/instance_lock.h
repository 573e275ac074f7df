// One running program per device folder: the first start holds an exclusive
// lock on DIR/instance.lock (with its process id inside); a later start finds
// it held and can ask the holder to come forward (a SIGUSR1 that the holder
// turns into "raise the window").
#pragma once
#include <string>
#include <sys/types.h>

namespace platform {

struct InstanceLock {
  int fd = -1;
};

// Installs the come-forward handler, then tries the lock. Returns 1 when
// this process now holds it, 0 when another one does (its id in `holder`,
// 0 if unreadable), -1 when the lock file cannot be made (no device folder).
int AcquireInstanceLock(const std::string& root, InstanceLock& lock, pid_t& holder);
void ReleaseInstanceLock(InstanceLock& lock);
// Asks the holder to come forward.
void RequestForeground(pid_t holder);
// true once per received request.
bool TakeForegroundRequest();

}  // namespace platform
