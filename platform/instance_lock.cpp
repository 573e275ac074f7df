// One running program per device folder (instance_lock.h). Platform layer:
// POSIX file locks and signals inside the device folder.
#include "platform/instance_lock.h"

#include "platform/device_folder.h"
#include "platform/quit_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

volatile sig_atomic_t g_foregroundRequested = 0;

void OnForegroundRequest(int) { g_foregroundRequested = 1; }

}  // namespace

int AcquireInstanceLock(const std::string& root, InstanceLock& lock, pid_t& holder) {
  InstallSignalHandler(SIGUSR1, OnForegroundRequest);
  holder = 0;
  // Never through a link that leads out of the device folder.
  const int fd = OpenBeneath(root, "instance.lock", O_RDWR | O_CREAT, 0644);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    char text[32] = {};
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n > 0) holder = static_cast<pid_t>(std::atol(text));
    close(fd);
    return 0;
  }
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%ld\n", static_cast<long>(getpid()));
  if (ftruncate(fd, 0) != 0 || pwrite(fd, text, static_cast<size_t>(n), 0) != n) {
    // The lock holds without the id; a second start then only ends.
  }
  lock.fd = fd;
  return 1;
}

void ReleaseInstanceLock(InstanceLock& lock) {
  if (lock.fd < 0) return;
  flock(lock.fd, LOCK_UN);
  close(lock.fd);
  lock.fd = -1;
}

void RequestForeground(pid_t holder) {
  if (holder > 0) kill(holder, SIGUSR1);
}

bool TakeForegroundRequest() {
  if (!g_foregroundRequested) return false;
  g_foregroundRequested = 0;
  return true;
}

}  // namespace platform
