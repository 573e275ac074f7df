// One running program per device folder (instance_lock.h). Platform layer:
// POSIX file locks and signals inside the device folder.
#include "platform/machine/instance_lock.h"

#include "platform/machine/quit_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

constexpr char kLockName[] = "instance.lock";

volatile sig_atomic_t g_foregroundRequested = 0;

void OnForegroundRequest(int) { g_foregroundRequested = 1; }

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void CloseBoth(int& fd, int& folder) {
  if (fd >= 0) ::close(fd);
  if (folder >= 0) ::close(folder);
  fd = folder = -1;
}

}  // namespace

int AcquireInstanceLock(const std::string& root, InstanceLock& lock, pid_t& holder) {
  InstallSignalHandler(SIGUSR1, OnForegroundRequest);
  holder = 0;
  lock.problem.clear();
  lock.noFolder = false;
  const std::string path = root + "/" + kLockName;
  const auto refuse = [&](int& fd, int& folder, const std::string& why) {
    lock.problem = "cannot lock the device folder with " + path + ": " + why;
    CloseBoth(fd, folder);
    return -1;
  };
  // A start that opens the file just as its holder removes it finds, once
  // it holds the lock, that the name leads elsewhere: it tries again.
  for (int attempt = 0; attempt < 16; ++attempt) {
    int fd = -1;
    int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
      lock.noFolder = errno == ENOENT || errno == ENOTDIR;
      return refuse(fd, folder, std::strerror(errno));
    }
    // No link followed, nothing truncated, no FIFO waited on.
    fd = ::openat(folder, kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
      const int saved = errno;
      if (saved == ELOOP) return refuse(fd, folder, "it is a link");
      if (saved == EISDIR) return refuse(fd, folder, "it is a folder");
      return refuse(fd, folder, std::strerror(saved));
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0) return refuse(fd, folder, std::strerror(errno));
    if (!S_ISREG(opened.st_mode)) return refuse(fd, folder, "not a regular file");
    if (opened.st_nlink != 1)
      return refuse(fd, folder, "the file has another name too (a hard link), so it is not written");
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) return refuse(fd, folder, std::strerror(errno));
      char text[32] = {};
      const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
      if (n > 0) holder = static_cast<pid_t>(std::atol(text));
      CloseBoth(fd, folder);
      return 0;
    }
    struct stat named;
    if (::fstatat(folder, kLockName, &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(named, opened)) {
      CloseBoth(fd, folder);
      continue;
    }
    // Ours alone now: the process id for the come-forward request. The
    // lock holds without it; a second start then only ends.
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%ld\n", static_cast<long>(getpid()));
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text, static_cast<size_t>(n), 0) != n) {
    }
    lock.fd = fd;
    lock.folder = folder;
    return 1;
  }
  int none = -1;
  return refuse(none, none, "it keeps being replaced");
}

void ReleaseInstanceLock(InstanceLock& lock) {
  if (lock.fd < 0) return;
  // Removed while still held, and only when the name is still this file.
  struct stat held, named;
  if (::fstat(lock.fd, &held) == 0 &&
      ::fstatat(lock.folder, kLockName, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named))
    ::unlinkat(lock.folder, kLockName, 0);
  ::flock(lock.fd, LOCK_UN);
  CloseBoth(lock.fd, lock.folder);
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
