// Semihosting calls (semihosting.h), and the C library's system calls on top
// of them: files and the console of the host machine, the command line and
// the exit status. The program's memory (sbrk) is the heap section of the
// linker script; the clock is the board's SysTick (startup.cpp).
#include "platform/mcu/semihosting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/times.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/mcu/board.h"

namespace board {

namespace {

enum : uint32_t {
  kOpen = 0x01,
  kClose = 0x02,
  kWrite0 = 0x04,
  kWrite = 0x05,
  kRead = 0x06,
  kIsTty = 0x09,
  kSeek = 0x0A,
  kFileLength = 0x0C,
  kRemove = 0x0E,
  kRename = 0x0F,
  kErrno = 0x13,
  kCommandLine = 0x15,
  kExitExtended = 0x20,
};
constexpr uint32_t kApplicationExit = 0x20026;

}  // namespace

uintptr_t Semihost(uint32_t operation, const void* argument) {
  register uint32_t r0 asm("r0") = operation;
  register const void* r1 asm("r1") = argument;
  asm volatile("bkpt 0xab" : "+r"(r0) : "r"(r1) : "memory");
  return r0;
}

// The host's handles of the standard streams: ":tt" opened for reading,
// writing and appending is standard input, output and error.
int g_hostHandles[3] = {-1, -1, -1};

void HostErrorText(const char* text) {
  // The debugger's console when the standard error handle could not be had.
  if (g_hostHandles[2] < 0) {
    Semihost(kWrite0, text);
    return;
  }
  const uint32_t block[3] = {static_cast<uint32_t>(g_hostHandles[2]),
                             reinterpret_cast<uint32_t>(text),
                             static_cast<uint32_t>(std::strlen(text))};
  Semihost(kWrite, block);
}

void HostExit(int status) {
  const uint32_t block[2] = {kApplicationExit, static_cast<uint32_t>(status)};
  for (;;) Semihost(kExitExtended, block);
}

int HostCommandLine(char* buffer, size_t bytes, char** argv, int capacity) {
  uint32_t block[2] = {reinterpret_cast<uint32_t>(buffer), static_cast<uint32_t>(bytes)};
  if (Semihost(kCommandLine, block) != 0) return 0;
  buffer[bytes - 1] = 0;
  // Words are separated by spaces; a word in double quotes keeps its spaces
  // (scripts/run-mcu.sh quotes those).
  int argc = 0;
  char* in = buffer;
  while (argc < capacity) {
    while (*in == ' ') ++in;
    if (*in == 0) break;
    char* out = in;
    argv[argc++] = out;
    bool quoted = false;
    for (; *in != 0 && (quoted || *in != ' '); ++in) {
      if (*in == '"') {
        quoted = !quoted;
      } else {
        *out++ = *in;
      }
    }
    if (*in != 0) ++in;
    *out = 0;
  }
  return argc;
}

}  // namespace board

// ---- The C library's system calls ----
//
// File descriptors are host handles plus 3 (0, 1 and 2 are the standard
// streams), so a handle is never mistaken for one of them.

using board::Semihost;

namespace {

constexpr int kFirstFile = 3;

int HostHandle(int fd) {
  if (fd >= 0 && fd < kFirstFile) return board::g_hostHandles[fd];
  return fd - kFirstFile;
}

// The host says how long a file is but not where a handle stands: the
// position of each open file is kept here (ftell asks for it).
constexpr int kTrackedFiles = 32;
off_t g_position[kTrackedFiles];

off_t* Position(int fd) {
  const int i = fd - kFirstFile;
  return i >= 0 && i < kTrackedFiles ? &g_position[i] : nullptr;
}

int Fail(int error) {
  errno = error;
  return -1;
}

// errno of the last failed host call.
int HostErrno() {
  const int e = static_cast<int>(Semihost(board::kErrno, nullptr));
  return e > 0 ? e : EIO;
}

int OpenOnHost(const char* name, int mode) {
  const uint32_t block[3] = {reinterpret_cast<uint32_t>(name), static_cast<uint32_t>(mode),
                             static_cast<uint32_t>(std::strlen(name))};
  return static_cast<int>(Semihost(board::kOpen, block));
}

}  // namespace

extern "C" {

// Opens the standard streams of the host; called by the start-up code
// before the C library is used.
void BoardOpenStandardStreams() {
  board::g_hostHandles[0] = OpenOnHost(":tt", 0);  // "r"
  board::g_hostHandles[1] = OpenOnHost(":tt", 4);  // "w"
  board::g_hostHandles[2] = OpenOnHost(":tt", 8);  // "a"
}

int _open(const char* name, int flags, ...) {
  // The host knows fopen's modes: "rb", "r+b", "wb", "w+b", "ab", "a+b".
  int mode;
  const int access = flags & O_ACCMODE;
  if (flags & O_APPEND) {
    mode = access == O_RDWR ? 10 : 9;
  } else if (flags & (O_CREAT | O_TRUNC)) {
    mode = access == O_RDWR ? 6 : 5;
  } else {
    mode = access == O_RDWR ? 3 : 1;
  }
  if ((flags & O_EXCL) != 0) {
    const int existing = OpenOnHost(name, 1);
    if (existing >= 0) {
      Semihost(board::kClose, &existing);
      return Fail(EEXIST);
    }
  }
  const int handle = OpenOnHost(name, mode);
  if (handle < 0) return Fail(HostErrno());
  const int fd = handle + kFirstFile;
  if (Position(fd) == nullptr) {
    Semihost(board::kClose, &handle);
    return Fail(EMFILE);
  }
  *Position(fd) = 0;
  if (flags & O_APPEND) {
    const int32_t length = static_cast<int32_t>(Semihost(board::kFileLength, &handle));
    *Position(fd) = length > 0 ? length : 0;
  }
  return fd;
}

int _close(int fd) {
  if (fd >= 0 && fd < kFirstFile) return 0;
  const uint32_t handle = static_cast<uint32_t>(HostHandle(fd));
  return Semihost(board::kClose, &handle) == 0 ? 0 : Fail(HostErrno());
}

int _write(int fd, const void* data, size_t size) {
  const uint32_t block[3] = {static_cast<uint32_t>(HostHandle(fd)),
                             reinterpret_cast<uint32_t>(data), static_cast<uint32_t>(size)};
  const uint32_t left = Semihost(board::kWrite, block);  // bytes not written
  if (left == size && size > 0) return Fail(HostErrno());
  if (off_t* at = Position(fd)) *at += static_cast<off_t>(size - left);
  return static_cast<int>(size - left);
}

int _read(int fd, void* data, size_t size) {
  const uint32_t block[3] = {static_cast<uint32_t>(HostHandle(fd)),
                             reinterpret_cast<uint32_t>(data), static_cast<uint32_t>(size)};
  const uint32_t left = Semihost(board::kRead, block);  // bytes not read
  if (left > size) return Fail(HostErrno());
  if (off_t* at = Position(fd)) *at += static_cast<off_t>(size - left);
  return static_cast<int>(size - left);
}

off_t _lseek(int fd, off_t offset, int whence) {
  const uint32_t handle = static_cast<uint32_t>(HostHandle(fd));
  off_t target = offset;
  if (whence == SEEK_END) {
    const int32_t length = static_cast<int32_t>(Semihost(board::kFileLength, &handle));
    if (length < 0) return Fail(HostErrno());
    target += length;
  } else if (whence == SEEK_CUR) {
    off_t* at = Position(fd);
    if (at == nullptr) return Fail(ESPIPE);
    target += *at;
  }
  if (target < 0) return Fail(EINVAL);
  const uint32_t block[2] = {handle, static_cast<uint32_t>(target)};
  if (Semihost(board::kSeek, block) != 0) return Fail(HostErrno());
  if (off_t* at = Position(fd)) *at = target;
  return target;
}

int _fstat(int fd, struct stat* info) {
  std::memset(info, 0, sizeof *info);
  const uint32_t handle = static_cast<uint32_t>(HostHandle(fd));
  if (fd < kFirstFile || Semihost(board::kIsTty, &handle) == 1) {
    info->st_mode = S_IFCHR;
    return 0;
  }
  const int32_t length = static_cast<int32_t>(Semihost(board::kFileLength, &handle));
  if (length < 0) return Fail(HostErrno());
  info->st_mode = S_IFREG | 0644;
  info->st_size = length;
  return 0;
}

// Semihosting has no stat. A folder opens for reading on the host like a
// file, has a length, and yet gives no byte: that is how it is told from a
// regular file.
int _stat(const char* name, struct stat* info) {
  const int fd = _open(name, O_RDONLY);
  if (fd < 0) return -1;
  const int result = _fstat(fd, info);
  char byte;
  if (result == 0 && info->st_size > 0 && _read(fd, &byte, 1) != 1) {
    info->st_mode = S_IFDIR | 0755;
    info->st_size = 0;
  }
  _close(fd);
  return result;
}

int _isatty(int fd) {
  if (fd >= 0 && fd < kFirstFile) return 1;
  const uint32_t handle = static_cast<uint32_t>(HostHandle(fd));
  return Semihost(board::kIsTty, &handle) == 1 ? 1 : 0;
}

int _unlink(const char* name) {
  const uint32_t block[2] = {reinterpret_cast<uint32_t>(name),
                             static_cast<uint32_t>(std::strlen(name))};
  return Semihost(board::kRemove, block) == 0 ? 0 : Fail(HostErrno());
}

// The C library's own rename would link and unlink; the host renames in one
// step, replacing what is there, as POSIX rename does.
int rename(const char* from, const char* to) {
  const uint32_t block[4] = {reinterpret_cast<uint32_t>(from),
                             static_cast<uint32_t>(std::strlen(from)),
                             reinterpret_cast<uint32_t>(to), static_cast<uint32_t>(std::strlen(to))};
  return Semihost(board::kRename, block) == 0 ? 0 : Fail(HostErrno());
}

int _link(const char*, const char*) { return Fail(EMLINK); }
int _mkdir(const char*, mode_t) { return Fail(ENOSYS); }
int fsync(int) { return 0; }  // the host writes what it is given when the handle closes
// Files on the host get the mode its own fopen gives them.
mode_t umask(mode_t) { return 022; }
int fchmod(int, mode_t) { return 0; }

void* _sbrk(ptrdiff_t increment) {
  extern char __heap_start[], __heap_end[];
  static char* top = __heap_start;
  if (increment > __heap_end - top || increment < __heap_start - top) {
    errno = ENOMEM;
    return reinterpret_cast<void*>(-1);
  }
  char* previous = top;
  top += increment;
  return previous;
}

int _gettimeofday(struct timeval* time, void*) {
  const uint64_t us = board::BoardNanoseconds() / 1000;
  time->tv_sec = static_cast<time_t>(us / 1000000);
  time->tv_usec = static_cast<suseconds_t>(us % 1000000);
  return 0;
}

clock_t _times(struct tms* t) {
  const clock_t ticks = static_cast<clock_t>(board::BoardNanoseconds() / 10000000);
  if (t != nullptr) *t = {ticks, 0, 0, 0};
  return ticks;
}

int _getpid() { return 1; }
int _kill(int, int) { return Fail(EINVAL); }
void _exit(int status) { board::BoardExit(status); }

}  // extern "C"
