// appmgr's install, journal and recovery (appmgr.h), sealed inside the device
// folder: the folder is opened once and locked against a second appmgr, and
// every path in it is resolved from that descriptor one folder at a time with
// no link followed; files are written, renamed and removed relative to the
// folder descriptors so resolved. Host tool: POSIX file calls, the standard
// library and the platform layer's safe writes.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <sstream>
#include <utility>

#include "platform/machine/device_folder.h"
#include "platform/files/output_file.h"
#include "platform/machine/wide_text.h"
#include "setup/appmgr/appmgr.h"
#include "setup/appmgr/sha256.h"
#include "tools/lib/files/file_bytes.h"

namespace appmgr {

namespace fs = std::filesystem;

namespace {

constexpr char kNewSuffix[] = ".appmgr-new";
constexpr char kOldSuffix[] = ".appmgr-old";
constexpr char kJournalName[] = "appmgr.journal";
constexpr char kRegistryName[] = "registry.txt";

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool SameKeyNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// A descriptor closed with its owner.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

// The device folder: its path for messages, its descriptor for every call.
struct DeviceFolder {
  fs::path path;
  Descriptor root;
  std::string Show(const std::string& relative) const { return (path / relative).string(); }
};

bool OpenDevice(const fs::path& root, DeviceFolder& device, std::string& error) {
  device.path = root;
  device.root = Descriptor(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!device.root.valid()) {
    error = root.string() + (errno == ENOENT || errno == ENOTDIR ? ": no such device folder"
                                                                 : ": " + std::string(std::strerror(errno)));
    return false;
  }
  // Held until the run ends: the clean-up of stale temporaries and the
  // journal must not meet another appmgr's live ones.
  if (::flock(device.root.get(), LOCK_EX | LOCK_NB) != 0) {
    error = root.string() + ": another appmgr is installing into this device folder";
    return false;
  }
  return true;
}

// What lies under a name: nothing, a regular file, or anything else (a
// link, a folder, a device), never looked through.
enum class Kind { kMissing, kFile, kOther };

Kind KindOf(int folder, const std::string& name) {
  struct stat info;
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? Kind::kMissing : Kind::kOther;
  return S_ISREG(info.st_mode) ? Kind::kFile : Kind::kOther;
}

// The bytes of the regular file `name` of `folder`, not through a link.
bool ReadIn(int folder, const std::string& name, std::string& bytes) {
  const Descriptor fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info;
  if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  bytes.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) return false;
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

// The SHA-256 of a regular file of `folder`, "" when there is none to read.
std::string Sha256In(int folder, const std::string& name) {
  std::string bytes;
  return ReadIn(folder, name, bytes) ? Sha256Hex(bytes.data(), bytes.size()) : "";
}

std::vector<std::string> PartsOf(const std::string& relative) {
  std::vector<std::string> parts;
  std::istringstream in(relative);
  for (std::string part; std::getline(in, part, '/');) parts.push_back(part);
  return parts;
}

std::string Join(const std::vector<std::string>& parts, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += (i ? "/" : "") + parts[i];
  return out;
}

// How far a folder path of the device folder could be followed.
enum class Reach {
  kOpen,       // every part a real folder: `out` holds it
  kMissing,    // `at` does not exist (made when asked to create)
  kNotFolder,  // `at` is a file or something else, not a folder
  kLink,       // `at` is a link: never followed
  kFailed,     // `at` could not be opened or made (errno)
};

struct Reached {
  Reach how = Reach::kOpen;
  std::string at;  // the part of the path where it stopped
  int error = 0;
};

// Opens the folder `relative` ("" for the root) one part at a time, no link
// followed. With `create`, missing folders are made; `made` then names the
// outermost one made ("" when none was).
Reached ReachFolder(const DeviceFolder& device, const std::string& relative, bool create,
                    Descriptor& out, std::string* made = nullptr) {
  Descriptor folder(::fcntl(device.root.get(), F_DUPFD_CLOEXEC, 0));
  if (!folder.valid()) return {Reach::kFailed, "", errno};
  const std::vector<std::string> parts = relative.empty() ? std::vector<std::string>{} : PartsOf(relative);
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string at = Join(parts, i + 1);
    struct stat info;
    if (::fstatat(folder.get(), parts[i].c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return {Reach::kFailed, at, errno};
      if (!create) return {Reach::kMissing, at, ENOENT};
      if (::mkdirat(folder.get(), parts[i].c_str(), 0777) != 0 && errno != EEXIST)
        return {Reach::kFailed, at, errno};
      if (made != nullptr && made->empty()) *made = at;
    } else if (S_ISLNK(info.st_mode)) {
      return {Reach::kLink, at, ELOOP};
    } else if (!S_ISDIR(info.st_mode)) {
      return {Reach::kNotFolder, at, ENOTDIR};
    }
    Descriptor next(::openat(folder.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) return {errno == ENOTDIR ? Reach::kLink : Reach::kFailed, at, errno};
    folder = std::move(next);
  }
  out = std::move(folder);
  return {};
}

std::string Refusal(const DeviceFolder& device, const Reached& r) {
  switch (r.how) {
    case Reach::kLink:
      return device.Show(r.at) + " is a link (appmgr follows no link inside the device folder)";
    case Reach::kNotFolder: return device.Show(r.at) + " is not a folder";
    case Reach::kMissing: return device.Show(r.at) + ": no such folder";
    default: return device.Show(r.at) + ": " + std::strerror(r.error);
  }
}

// Stale temporaries of appmgr in one of its folders: what a killed run left
// of the staged files (".NAME.appmgr-new.XXXXXX") and of the journal.
void SweepOurTemporaries(int folder) {
  platform::SweepTemporaries(platform::Folder{folder, ""}, [](const std::string& target) {
    return target == kJournalName || (EndsWith(target, kNewSuffix) && target.size() > sizeof kNewSuffix - 1);
  });
}

// ---- The journal ----

// What an install is about to change, kept in the device folder's journal
// so that an install cut off at any point is undone at the next start:
//   appmgr journal
//   state staging|commit|done
//   folder PATH             the install folder
//   created PATH            the outermost folder the install makes
//   place NEW OLD PATH      a file it puts in place: the SHA-256 of its new
//                           bytes and of the file it replaces ("-": none)
// Paths are relative to the device folder, '/' between parts. A file's new
// bytes wait in PATH.appmgr-new, the file it replaces in PATH.appmgr-old.
// Recovery touches only what the journal names and only when it is what the
// install made: those names, in the install folder or the registry's, with
// those digests.
struct Placement {
  std::string path;      // relative to the device folder
  std::string sha256;    // of the new bytes
  std::string previous;  // of the file replaced; "" when there was none
};

struct Journal {
  std::string state;
  std::string folder;
  std::string created;
  std::vector<Placement> places;
};

std::string JournalText(const Journal& j) {
  std::string text = "appmgr journal\nstate " + j.state + "\nfolder " + j.folder + "\n";
  if (!j.created.empty()) text += "created " + j.created + "\n";
  for (const Placement& p : j.places)
    text += "place " + p.sha256 + " " + (p.previous.empty() ? "-" : p.previous) + " " + p.path + "\n";
  return text;
}

bool IsDigest(const std::string& s) {
  return s.size() == 64 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// A folder path as the install writes it: plain parts, nothing that climbs.
bool CleanRelative(const std::string& relative) {
  if (relative.empty()) return false;
  for (const std::string& part : PartsOf(relative)) {
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part)
      if (c == '\\' || static_cast<unsigned char>(c) < 32) return false;
  }
  return relative.back() != '/';
}

// A journal as this appmgr writes it, or false with the line that is not.
bool ParseJournal(const std::string& text, Journal& j, std::string& why) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != "appmgr journal") {
    why = "no journal heading";
    return false;
  }
  std::set<std::string> named;
  while (std::getline(in, line)) {
    why = "not an entry of this install: " + line;
    if (line.rfind("state ", 0) == 0) {
      j.state = line.substr(6);
    } else if (line.rfind("folder ", 0) == 0) {
      j.folder = line.substr(7);
    } else if (line.rfind("created ", 0) == 0) {
      j.created = line.substr(8);
    } else if (line.rfind("place ", 0) == 0 && line.size() > 6 + 64 + 1 + 1 + 1) {
      Placement p;
      p.sha256 = line.substr(6, 64);
      const size_t at = line.find(' ', 71);
      if (line[70] != ' ' || at == std::string::npos) return false;
      p.previous = line.substr(71, at - 71);
      p.path = line.substr(at + 1);
      if (!IsDigest(p.sha256) || (p.previous != "-" && !IsDigest(p.previous))) return false;
      if (p.previous == "-") p.previous.clear();
      if (!named.insert(p.path).second) return false;
      j.places.push_back(p);
    } else {
      return false;
    }
  }
  why = "no install folder, or an unknown state";
  if (!CleanRelative(j.folder) || (j.state != "staging" && j.state != "commit" && j.state != "done"))
    return false;
  // The folder the install made lies on the way to its install folder.
  why = "a created folder off the install folder: " + j.created;
  if (!j.created.empty() && (!CleanRelative(j.created) || (j.folder != j.created &&
                                                           j.folder.rfind(j.created + "/", 0) != 0)))
    return false;
  // Each file is the registry file or a plain name in the install folder.
  for (const Placement& p : j.places) {
    why = "a file outside the install folder: " + p.path;
    const bool inFolder = p.path.size() > j.folder.size() + 1 &&
                          p.path.compare(0, j.folder.size() + 1, j.folder + "/") == 0 &&
                          CleanRelative(p.path) &&
                          p.path.find('/', j.folder.size() + 1) == std::string::npos;
    if (p.path != kRegistryName && !inFolder) return false;
  }
  return true;
}

bool SaveJournal(const DeviceFolder& device, const Journal& j, std::string& error) {
  const std::string text = JournalText(j);
  return platform::WriteWholeFileIn(platform::Folder{device.root.get(), device.path.string()}, kJournalName, device.Show(kJournalName),
                                    text.data(), text.size(), error);
}

std::string NameOf(const std::string& relative) {
  const size_t slash = relative.rfind('/');
  return slash == std::string::npos ? relative : relative.substr(slash + 1);
}

// One journal entry against the device folder: the folder it lies in, and
// whether each of its three names holds what the install made.
struct Entry {
  const Placement* place;
  int folder;  // -1 when the install folder does not exist (nothing in it to settle)
  std::string name;
  bool fresh, aside, there;  // PATH.appmgr-new, PATH.appmgr-old, PATH exist
};

// Checks, before anything is changed, that settling the journal touches
// only what the install made. false with the reason.
bool CheckEntry(const DeviceFolder& device, const Journal& j, Entry& e, std::string& why) {
  if (e.folder < 0) return true;
  const Placement& p = *e.place;
  const std::string fresh = e.name + kNewSuffix, aside = e.name + kOldSuffix;
  const auto holds = [&](const std::string& name, const std::string& digest) {
    why = device.Show(p.path.substr(0, p.path.size() - e.name.size()) + name) +
          " is not the file the install made";
    return !digest.empty() && KindOf(e.folder, name) == Kind::kFile && Sha256In(e.folder, name) == digest;
  };
  e.fresh = KindOf(e.folder, fresh) != Kind::kMissing;
  e.aside = KindOf(e.folder, aside) != Kind::kMissing;
  e.there = KindOf(e.folder, e.name) != Kind::kMissing;
  if (e.fresh && !holds(fresh, p.sha256)) return false;
  if (e.aside && !holds(aside, p.previous)) return false;
  if (j.state == "done") return true;
  // Undone: the previous file back over PATH, or PATH removed when it is
  // new with this install; either way PATH must be the install's own.
  if ((e.aside || p.previous.empty()) && e.there && !holds(e.name, p.sha256)) return false;
  return true;
}

// Puts the device folder back as it was before the journal's install
// (staging or commit), or finishes one that was done: backups removed.
// Nothing is changed unless every entry names only what the install made.
bool Settle(const DeviceFolder& device, const Journal& j, std::string& note, std::string& error) {
  const std::string journalPath = device.Show(kJournalName);
  Descriptor folder;
  const Reached reached = ReachFolder(device, j.folder, false, folder);
  if (reached.how == Reach::kLink || reached.how == Reach::kFailed) {
    error = journalPath + ": names " + j.folder + ", but " + Refusal(device, reached) +
            "; the journal is left as it is: check the device folder, then remove it";
    return false;
  }
  if (folder.valid()) SweepOurTemporaries(folder.get());
  std::vector<Entry> entries;
  for (const Placement& p : j.places) {
    Entry e{&p, p.path == kRegistryName ? device.root.get() : folder.get(), NameOf(p.path), false, false, false};
    std::string why;
    if (!CheckEntry(device, j, e, why)) {
      error = journalPath + ": " + why + "; the journal is left as it is: check the device folder, then remove it";
      return false;
    }
    entries.push_back(e);
  }
  bool ok = true;
  const auto fail = [&](const std::string& why) {
    if (ok) error = why;
    ok = false;
  };
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const Entry& e = *it;
    if (e.folder < 0) continue;
    const std::string shown = device.Show(e.place->path);
    if (e.fresh && ::unlinkat(e.folder, (e.name + kNewSuffix).c_str(), 0) != 0)
      fail(shown + kNewSuffix + ": cannot remove: " + std::strerror(errno));
    if (j.state == "done") {
      if (e.aside && ::unlinkat(e.folder, (e.name + kOldSuffix).c_str(), 0) != 0)
        fail(shown + kOldSuffix + ": cannot remove: " + std::strerror(errno));
    } else if (e.aside) {
      if (::renameat(e.folder, (e.name + kOldSuffix).c_str(), e.folder, e.name.c_str()) != 0)
        fail(shown + ": cannot restore the previous file: " + std::strerror(errno));
    } else if (e.place->previous.empty() && e.there) {
      if (::unlinkat(e.folder, e.name.c_str(), 0) != 0)
        fail(shown + ": cannot remove: " + std::strerror(errno));
    }
  }
  // The folders the install made go when they are empty again; one that
  // holds anything else (a settings file written since) stays.
  if (ok && j.state != "done" && !j.created.empty()) {
    std::vector<std::string> parts = PartsOf(j.folder);
    for (size_t count = parts.size(); count >= PartsOf(j.created).size(); --count) {
      Descriptor parent;
      if (ReachFolder(device, Join(parts, count - 1), false, parent).how != Reach::kOpen) break;
      if (::unlinkat(parent.get(), parts[count - 1].c_str(), AT_REMOVEDIR) != 0) {
        if (errno != ENOENT) {
          note = "kept " + device.Show(Join(parts, count)) + ": it holds files that are not the install's";
          break;
        }
      }
    }
  }
  if (ok && ::unlinkat(device.root.get(), kJournalName, 0) != 0)
    fail(journalPath + ": cannot remove: " + std::strerror(errno));
  if (ok) ::fsync(device.root.get());
  return ok;
}

// Settles the journal an earlier run left, after sweeping the stale
// temporaries of the device folder's root.
bool SettleEarlierRun(const DeviceFolder& device, std::string& report, std::string& error) {
  report.clear();
  SweepOurTemporaries(device.root.get());
  const Kind kind = KindOf(device.root.get(), kJournalName);
  if (kind == Kind::kMissing) return true;
  const std::string journalPath = device.Show(kJournalName);
  std::string text, why = "not a regular file";
  Journal j;
  if (kind != Kind::kFile || !ReadIn(device.root.get(), kJournalName, text) || !ParseJournal(text, j, why)) {
    error = journalPath + ": damaged install journal, or one this appmgr did not write (" + why +
            "); it is left as it is: check the device folder, then remove it";
    return false;
  }
  std::string note;
  if (!Settle(device, j, note, error)) return false;
  report = j.state == "done" ? "finished the install an earlier run was cut off in"
                             : "undid the install an earlier run was cut off in";
  if (!note.empty()) report += " (" + note + ")";
  return true;
}

// ---- The install, phase by phase ----

// A file the install puts in place, and the one it replaces.
struct Staged {
  std::string name;      // in its folder
  std::string relative;  // from the device folder
  bool inRoot = false;   // the registry file; the others are in the install folder
  std::string bytes;
  bool replaces = false;
};

struct InstallRun {
  InstallRun(const DeviceFolder& d, const StepHook& h) : device(d), hook(h) {}
  const DeviceFolder& device;
  const StepHook& hook;
  Setup setup;
  std::vector<std::string> contents;  // the listed files' bytes, in setup order
  std::string folder;                 // the install folder, relative
  Journal journal;
  std::vector<Staged> staged;
  Descriptor installFolder;
  bool stopped = false;  // the hook stopped the run as if killed: nothing is undone

  int FolderOf(const Staged& s) const { return s.inRoot ? device.root.get() : installFolder.get(); }
  // The hook at a named step: false when the step is to fail or stop.
  bool Step(const std::string& name, std::string& error) {
    const Fault f = hook ? hook(name) : Fault::kNone;
    if (f == Fault::kCrash) {
      stopped = true;
      error = "stopped at " + name;
    }
    return f == Fault::kNone;
  }
};

// Phase 1: setup.ini read and understood, every listed file present with its
// listed size and SHA-256. Nothing in the device folder is looked at.
bool ReadDistribution(const fs::path& setupPath, InstallRun& run, std::string& error) {
  std::vector<uint8_t> data;
  std::string why;
  if (!ReadFileBytes(setupPath.string(), data, why)) {
    error = setupPath.string() + ": cannot read the file";
    return false;
  }
  if (!ParseSetup(std::string(data.begin(), data.end()), run.setup, why)) {
    error = setupPath.string() + ": " + why;
    return false;
  }
  const fs::path source = setupPath.parent_path().empty() ? fs::path(".") : setupPath.parent_path();
  for (const SetupFile& f : run.setup.files) {
    const fs::path from = source / f.name;
    std::error_code ec;
    const uintmax_t size = fs::file_size(from, ec);
    if (ec) {
      error = from.string() + ": listed in setup.ini but missing";
      return false;
    }
    if (size != f.size) {
      error = from.string() + ": " + std::to_string(size) + " bytes, setup.ini lists " +
              std::to_string(f.size) + " (damaged distribution)";
      return false;
    }
    if (!ReadFileBytes(from.string(), data, why) || data.size() != f.size) {
      error = from.string() + ": cannot read the file";
      return false;
    }
    if (!f.sha256.empty() && Sha256Hex(data.data(), data.size()) != f.sha256) {
      error = from.string() + ": its SHA-256 differs from the one setup.ini lists (damaged distribution)";
      return false;
    }
    run.contents.emplace_back(data.begin(), data.end());
  }
  return true;
}

// The registry file with `entries` set: a line with the same key (letter
// case aside) is replaced in place, others are appended; all other lines
// stay as they were.
std::string UpdatedRegistry(const std::string& old, const std::vector<RegistryEntry>& entries) {
  std::vector<std::string> lines;
  std::istringstream in(old);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  for (const RegistryEntry& e : entries) {
    bool replaced = false;
    for (std::string& line : lines) {
      std::string bare = line;
      if (!bare.empty() && bare.back() == '\r') bare.pop_back();
      const size_t eq = bare.find('=');
      if (eq != std::string::npos && bare[0] != '#' && SameKeyNoCase(bare.substr(0, eq), e.key)) {
        line = e.key + "=" + e.value;
        replaced = true;
      }
    }
    if (!replaced) lines.push_back(e.key + "=" + e.value);
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Phase 2: the device folder checked, still without a change: the install
// folder reached without links, each name it puts in place free of links
// and of anything not a regular file, the names it works under free. The
// journal is planned with the digests of the new and the previous files.
bool PlanInstall(InstallRun& run, std::string& error) {
  const DeviceFolder& device = run.device;
  const std::u16string devicePath = platform::Utf8ToWide(run.setup.folder);
  const auto resolved = platform::ResolveDevicePath("", devicePath.c_str());
  if (!resolved || resolved->empty()) {
    error = "the folder " + run.setup.folder + " leaves the device folder; nothing installed";
    return false;
  }
  run.folder = *resolved;
  run.journal = Journal{"staging", run.folder, "", {}};
  Descriptor folder;
  const Reached reached = ReachFolder(device, run.folder, false, folder);
  if (reached.how == Reach::kMissing) {
    run.journal.created = reached.at;
  } else if (reached.how != Reach::kOpen) {
    error = Refusal(device, reached) + "; nothing installed";
    return false;
  } else {
    SweepOurTemporaries(folder.get());
  }
  std::string oldRegistry;
  const Kind registry = KindOf(device.root.get(), kRegistryName);
  if (registry != Kind::kMissing && (registry != Kind::kFile || !ReadIn(device.root.get(), kRegistryName, oldRegistry))) {
    error = device.Show(kRegistryName) + ": cannot read the registry file (not a regular file?)";
    return false;
  }
  for (size_t i = 0; i < run.setup.files.size(); ++i)
    run.staged.push_back({run.setup.files[i].name, run.folder + "/" + run.setup.files[i].name, false,
                          std::move(run.contents[i]), false});
  if (!run.setup.registry.empty())
    run.staged.push_back({kRegistryName, kRegistryName, true, UpdatedRegistry(oldRegistry, run.setup.registry),
                          registry == Kind::kFile});
  for (Staged& s : run.staged) {
    const int in = s.inRoot ? device.root.get() : folder.get();
    std::string previous;
    if (in >= 0 && !s.inRoot) {
      const Kind kind = KindOf(in, s.name);
      if (kind == Kind::kOther || (kind == Kind::kFile && !ReadIn(in, s.name, previous))) {
        error = device.Show(s.relative) + " is not a regular file that can be read; nothing installed";
        return false;
      }
      s.replaces = kind == Kind::kFile;
    } else if (s.inRoot) {
      previous = oldRegistry;
    }
    for (const char* suffix : {kNewSuffix, kOldSuffix}) {
      if (in >= 0 && KindOf(in, s.name + suffix) != Kind::kMissing) {
        error = device.Show(s.relative + suffix) + " is in the way (not this install's); nothing installed";
        return false;
      }
    }
    run.journal.places.push_back({s.relative, Sha256Hex(s.bytes.data(), s.bytes.size()),
                                  s.replaces ? Sha256Hex(previous.data(), previous.size()) : ""});
  }
  return true;
}

// Phase 3 (after the journal): the install folder made, and the new bytes
// under their temporary names beside their places.
bool StageFiles(InstallRun& run, std::string& error) {
  std::string made;
  const Reached reached = ReachFolder(run.device, run.folder, true, run.installFolder, &made);
  if (reached.how != Reach::kOpen) {
    error = Refusal(run.device, reached) + ": cannot make the install folder";
    return false;
  }
  for (const Staged& s : run.staged) {
    if (!run.Step("stage " + s.name, error)) {
      if (!run.stopped) error = run.device.Show(s.relative + kNewSuffix) + ": cannot write";
      return false;
    }
    if (!platform::WriteWholeFileIn(platform::Folder{run.FolderOf(s), ""}, s.name + kNewSuffix, run.device.Show(s.relative + kNewSuffix),
                                    s.bytes.data(), s.bytes.size(), error))
      return false;
  }
  return true;
}

// The hook at a step that saves the journal, then the save.
bool SaveAtStep(InstallRun& run, const std::string& step, std::string& error) {
  if (!run.Step(step, error)) {
    if (!run.stopped) error = "cannot write the install journal";
    return false;
  }
  return SaveJournal(run.device, run.journal, error);
}

// A rename within one folder at a named step.
bool RenameAtStep(InstallRun& run, const std::string& step, int folder, const std::string& from,
                  const std::string& to, const std::string& failure, std::string& error) {
  if (!run.Step(step, error)) {
    if (!run.stopped) error = failure;
    return false;
  }
  if (::renameat(folder, from.c_str(), folder, to.c_str()) != 0) {
    error = failure + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// Phase 4: into place, each previous file aside and the new one in its
// place, then the journal says done.
bool CommitFiles(InstallRun& run, std::string& error) {
  run.journal.state = "commit";
  if (!SaveAtStep(run, "commit", error)) return false;
  for (const Staged& s : run.staged) {
    const int folder = run.FolderOf(s);
    const std::string shown = run.device.Show(s.relative);
    if (KindOf(folder, s.name) != Kind::kMissing &&
        !RenameAtStep(run, "aside " + s.name, folder, s.name, s.name + kOldSuffix,
                      shown + ": cannot move the previous file aside", error))
      return false;
    if (!RenameAtStep(run, "place " + s.name, folder, s.name + kNewSuffix, s.name,
                      shown + ": cannot replace the file", error))
      return false;
  }
  run.journal.state = "done";
  return SaveAtStep(run, "done", error);
}

// A failure before the end: the device folder put back from the journal.
bool Undo(InstallRun& run, const std::string& why, std::string& error) {
  if (run.stopped) {
    error = why;
    return false;
  }
  Journal now = run.journal;
  if (now.state == "done") now.state = "commit";
  std::string note, settleError;
  if (!Settle(run.device, now, note, settleError)) {
    error = why + "; undoing it failed too (" + settleError + "); the next run of appmgr tries again";
    return false;
  }
  error = why + "; nothing installed";
  return false;
}

}  // namespace

bool Recover(const fs::path& root, std::string& report, std::string& error) {
  DeviceFolder device;
  if (!OpenDevice(root, device, error)) return false;
  return SettleEarlierRun(device, report, error);
}

bool Install(const fs::path& setupPath, const fs::path& root, std::string& report,
             std::string& error, const StepHook& hook) {
  DeviceFolder device;
  if (!OpenDevice(root, device, error)) return false;
  std::string recovered;
  if (!SettleEarlierRun(device, recovered, error)) return false;
  InstallRun run(device, hook);
  if (!ReadDistribution(setupPath, run, error) || !PlanInstall(run, error)) return false;
  // Phase 3 begins with the journal: until it is written nothing has changed.
  std::string why;
  if (!run.Step("journal", why) || !SaveJournal(device, run.journal, why)) {
    error = run.stopped ? why : (why.empty() ? "cannot write the install journal" : why) + "; nothing installed";
    return false;
  }
  if (!StageFiles(run, why) || !CommitFiles(run, why)) return Undo(run, why, error);
  // The previous files go; the journal with them. The install stands
  // whatever happens now (a failure here is finished at the next start).
  if (!run.Step("cleanup", why) && run.stopped) {
    error = why;
    return false;
  }
  std::string note;
  if (!Settle(device, run.journal, note, why)) {
    error = "installed, but " + why;
    return false;
  }
  report = "installed " + run.setup.application + " into " + device.Show(run.folder) + " (" +
           std::to_string(run.setup.files.size()) + " files, " +
           std::to_string(run.setup.registry.size()) + " registry values)";
  if (!recovered.empty()) report = recovered + "; " + report;
  return true;
}

}  // namespace appmgr
