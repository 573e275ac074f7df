// appmgr (appmgr.h): "setup.ini" read and its files installed into a device
// folder. Host tool: the standard library and the platform layer's device
// folder; nothing of the armlet.
#include "tools/appmgr/appmgr.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <sstream>

#include "host/host.h"
#include "platform/device_folder.h"
#include "platform/output_file.h"
#include "platform/wide_text.h"
#include "tools/appmgr/sha256.h"
#include "tools/common/file_bytes.h"

using namespace tessalo;

namespace appmgr {

namespace fs = std::filesystem;

namespace {

constexpr char kTemporarySuffix[] = ".appmgr-new";
constexpr char kRegistryRoot[] = "HKEY_LOCAL_MACHINE\\";

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

bool PlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == ':' || c == '=' || static_cast<unsigned char>(c) < 32)
      return false;
  return true;
}

// A device folder below the root: "\A\B", every part a plain name, so the
// install can never land on the root's own files (the registry file).
bool InstallFolder(const std::string& path) {
  if (path.size() < 2 || path[0] != '\\') return false;
  size_t start = 1;
  for (;;) {
    const size_t end = path.find('\\', start);
    if (!PlainName(path.substr(start, end == std::string::npos ? std::string::npos : end - start)))
      return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (fold(s[i]) != fold(prefix[i])) return false;
  }
  return true;
}

bool SameKey(const std::string& a, const std::string& b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

// The bytes of a regular file as text (the tools' one whole-file reader).
bool ReadWhole(const fs::path& path, std::string& bytes) {
  std::vector<uint8_t> data;
  std::string error;
  if (!ReadFileBytes(path.string(), data, error)) return false;
  bytes.assign(data.begin(), data.end());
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
      if (eq != std::string::npos && bare[0] != '#' && SameKey(bare.substr(0, eq), e.key)) {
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

}  // namespace

bool ParseSetup(const std::string& text, Setup& setup, std::string& error) {
  setup = Setup{};
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  bool haveName = false, haveFolder = false;
  const auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, raw)) {
    ++number;
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']' || line.size() < 3) return fail("malformed application name");
      if (haveName) return fail("a second application name");
      setup.application = Trim(line.substr(1, line.size() - 2));
      haveName = !setup.application.empty();
      if (!haveName) return fail("empty application name");
      // The name becomes a registry key: "[Microsoft\...]" would make
      // another program's keys the package's own.
      if (!PlainName(setup.application))
        return fail("not a plain application name: " + setup.application);
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return fail("not a setting: " + line);
    const std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    if (!haveName) return fail("setting before the application name");
    if (key == "folder") {
      if (haveFolder) return fail("a second folder");
      if (!InstallFolder(value)) return fail("the folder must be a device path like \\Program Files\\Name");
      setup.folder = value;
      haveFolder = true;
    } else if (key == "file") {
      // NAME SIZE [SHA256]; the name may hold blanks.
      std::string rest = value, digest;
      size_t space = rest.rfind(' ');
      if (space != std::string::npos && rest.size() - space - 1 == 64 &&
          rest.find_first_not_of("0123456789abcdefABCDEF", space + 1) == std::string::npos) {
        digest = rest.substr(space + 1);
        for (char& c : digest) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        rest = Trim(rest.substr(0, space));
        space = rest.rfind(' ');
      }
      if (space == std::string::npos) return fail("file needs a name and a size");
      const std::string name = Trim(rest.substr(0, space)), size = rest.substr(space + 1);
      if (!PlainName(name)) return fail("not a plain file name: " + name);
      if (size.empty() || size.size() > 12 || size.find_first_not_of("0123456789") != std::string::npos)
        return fail("not a size: " + size);
      for (const SetupFile& f : setup.files)
        if (f.name == name) return fail("file listed twice: " + name);
      setup.files.push_back({name, std::stoull(size), digest});
    } else if (key == "registry") {
      const size_t at = value.find('=');
      if (at == std::string::npos) return fail("registry needs KEY=VALUE");
      // A package sets only its own keys: it must not, say, name another
      // program as the application manager.
      const std::string k = value.substr(0, at);
      const std::string own = std::string(kRegistryRoot) + "Software\\" + setup.application;
      if (!SameKey(k, own) && !(StartsWithNoCase(k, own + "\\") && k.size() > own.size() + 1))
        return fail("registry key outside " + own + ": " + k);
      const std::string v = value.substr(at + 1);
      if (SameKey(k, own) && v.size() > size_t(host::kLongestFolderValue))
        return fail("registry value of " + std::to_string(v.size()) + " characters; the program reads at most " +
                    std::to_string(host::kLongestFolderValue));
      setup.registry.push_back({k, v});
    } else {
      return fail("unknown setting: " + key);
    }
  }
  number = 0;
  if (!haveName) return fail("no application name ([Name])");
  if (!haveFolder) return fail("no folder");
  if (setup.files.empty()) return fail("no files");
  // The program finds its files in the folder its own key names, followed
  // by the application's name: that must be the folder installed into.
  const std::string own = std::string(kRegistryRoot) + "Software\\" + setup.application;
  for (const RegistryEntry& e : setup.registry) {
    if (!SameKey(e.key, own)) continue;
    std::string above = e.value;
    while (!above.empty() && above.back() == '\\') above.pop_back();
    if (!SameKey(above + "\\" + setup.application, setup.folder))
      return fail("the registry value " + e.value + " does not lead to the folder " + setup.folder);
  }
  return true;
}

fs::path SetupPathFromArgument(const std::string& argument) {
  std::error_code ec;
  if (fs::exists(argument, ec)) return argument;
  std::string path = argument;
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

namespace {

constexpr char kBackupSuffix[] = ".appmgr-old";
constexpr char kJournalName[] = "appmgr.journal";

// What an install is about to change, kept in the device folder's journal
// so that an install cut off at any point is undone at the next start:
//   appmgr journal
//   state staging|commit|done
//   created PATH            the outermost folder the install creates
//   place PATH 0|1          a file it puts in place; 1: one was there before
// Paths are relative to the device folder. A file's new bytes wait in
// PATH.appmgr-new, the file it replaces in PATH.appmgr-old.
struct Journal {
  std::string state;
  std::string created;
  std::vector<std::pair<std::string, bool>> places;
};

std::string JournalText(const Journal& j) {
  std::string text = "appmgr journal\nstate " + j.state + "\n";
  if (!j.created.empty()) text += "created " + j.created + "\n";
  for (const auto& [path, existed] : j.places) text += "place " + path + (existed ? " 1\n" : " 0\n");
  return text;
}

bool ParseJournal(const std::string& text, Journal& j) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != "appmgr journal") return false;
  while (std::getline(in, line)) {
    if (line.rfind("state ", 0) == 0) {
      j.state = line.substr(6);
    } else if (line.rfind("created ", 0) == 0) {
      j.created = line.substr(8);
    } else if (line.rfind("place ", 0) == 0 && line.size() > 8) {
      j.places.push_back({line.substr(6, line.size() - 8), line.back() == '1'});
    } else {
      return false;
    }
  }
  return j.state == "staging" || j.state == "commit" || j.state == "done";
}

// A journal path must stay inside the device folder.
bool InsidePath(const std::string& relative) {
  if (relative.empty() || relative[0] == '/') return false;
  for (const fs::path& part : fs::path(relative))
    if (part == "..") return false;
  return true;
}

bool SaveJournal(const fs::path& root, const Journal& j, std::string& error) {
  const std::string text = JournalText(j);
  return platform::WriteWholeFile((root / kJournalName).string(), text.data(), text.size(), error);
}

// Puts the device folder back as it was before the journal's install
// (staging or commit), or finishes one that was done: backups removed.
bool Settle(const fs::path& root, const Journal& j, std::string& error) {
  std::error_code ec;
  for (const auto& [path, existed] : j.places)
    if (!InsidePath(path)) {
      error = (root / kJournalName).string() + ": a path outside the device folder: " + path;
      return false;
    }
  bool ok = true;
  const auto note = [&](const std::string& why) {
    if (ok) error = why;
    ok = false;
  };
  for (auto it = j.places.rbegin(); it != j.places.rend(); ++it) {
    const fs::path final = root / it->first;
    const fs::path backup = fs::path(final.string() + kBackupSuffix);
    const fs::path fresh = fs::path(final.string() + kTemporarySuffix);
    fs::remove(fresh, ec);
    if (j.state == "done") {
      fs::remove(backup, ec);
      continue;
    }
    if (fs::exists(fs::symlink_status(backup, ec))) {
      fs::rename(backup, final, ec);
      if (ec) note(final.string() + ": cannot restore the previous file");
    } else if (!it->second && fs::exists(fs::symlink_status(final, ec))) {
      fs::remove(final, ec);  // new with this install
      if (ec) note(final.string() + ": cannot remove");
    }
  }
  if (j.state != "done" && !j.created.empty() && InsidePath(j.created)) fs::remove_all(root / j.created, ec);
  if (ok) {
    fs::remove(root / kJournalName, ec);
    if (ec) note((root / kJournalName).string() + ": cannot remove");
  }
  return ok;
}

}  // namespace

bool Recover(const fs::path& root, std::string& report, std::string& error) {
  report.clear();
  std::error_code ec;
  const fs::path journal = root / kJournalName;
  if (!fs::exists(fs::symlink_status(journal, ec))) return true;
  std::string text;
  Journal j;
  if (!fs::is_regular_file(fs::symlink_status(journal, ec)) || !ReadWhole(journal, text) ||
      !ParseJournal(text, j)) {
    error = journal.string() + ": damaged install journal; remove it after checking the device folder";
    return false;
  }
  if (!Settle(root, j, error)) return false;
  report = j.state == "done" ? "finished the install an earlier run was cut off in"
                             : "undid the install an earlier run was cut off in";
  return true;
}

bool Install(const fs::path& setupPath, const fs::path& root, std::string& report,
             std::string& error, const StepHook& hook) {
  const auto step = [&](const std::string& name) { return hook ? hook(name) : Fault::kNone; };
  // 0. An install cut off earlier is settled first.
  std::string recovered;
  if (!Recover(root, recovered, error)) return false;

  // 1. Everything is checked before anything is touched.
  std::string text;
  if (!ReadWhole(setupPath, text)) {
    error = setupPath.string() + ": cannot read the file";
    return false;
  }
  Setup setup;
  std::string why;
  if (!ParseSetup(text, setup, why)) {
    error = setupPath.string() + ": " + why;
    return false;
  }
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    error = root.string() + ": no such device folder";
    return false;
  }
  const fs::path source = setupPath.parent_path().empty() ? fs::path(".") : setupPath.parent_path();
  std::vector<std::string> contents;
  for (const SetupFile& f : setup.files) {
    const fs::path from = source / f.name;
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
    std::string bytes;
    if (!ReadWhole(from, bytes) || bytes.size() != f.size) {
      error = from.string() + ": cannot read the file";
      return false;
    }
    if (!f.sha256.empty() && Sha256Hex(bytes.data(), bytes.size()) != f.sha256) {
      error = from.string() + ": its SHA-256 differs from the one setup.ini lists (damaged distribution)";
      return false;
    }
    contents.push_back(std::move(bytes));
  }
  const std::u16string devicePath = platform::Utf8ToWide(setup.folder);
  const auto folder = platform::ResolveDevicePath(root.string(), devicePath.c_str());
  if (!folder) {
    error = setupPath.string() + ": the folder " + setup.folder + " leaves the device folder";
    return false;
  }
  const fs::path target = *folder;
  std::string oldRegistry;
  const fs::path registry = root / "registry.txt";
  const fs::file_status registryStatus = fs::symlink_status(registry, ec);
  if (fs::exists(registryStatus) &&
      (!fs::is_regular_file(registryStatus) || !ReadWhole(registry, oldRegistry))) {
    error = registry.string() + ": cannot read the registry file (not a regular file?)";
    return false;
  }

  // 2. The journal first, then the new bytes under temporary names.
  Journal journal;
  journal.state = "staging";
  for (fs::path p = target; !fs::exists(p, ec) && p.has_relative_path() && p != p.parent_path();
       p = p.parent_path())
    journal.created = platform::RelativeToRoot(root.string(), p.string());
  const std::string relativeTarget = platform::RelativeToRoot(root.string(), target.string());
  for (const SetupFile& f : setup.files) {
    const fs::path final = target / f.name;
    journal.places.push_back({relativeTarget + "/" + f.name, fs::exists(fs::symlink_status(final, ec))});
  }
  if (!setup.registry.empty()) journal.places.push_back({"registry.txt", fs::exists(registryStatus)});
  for (const auto& [path, existed] : journal.places) {
    for (const char* suffix : {kTemporarySuffix, kBackupSuffix}) {
      const fs::path taken = root / (path + suffix);
      if (fs::exists(fs::symlink_status(taken, ec))) {
        error = taken.string() + " is in the way (not this install's); nothing installed";
        return false;
      }
    }
  }

  const auto undo = [&](const std::string& why) {
    std::string settleError;
    Journal now = journal;
    if (now.state == "done") now.state = "commit";  // a failure before the end is undone
    if (!Settle(root, now, settleError)) {
      error = why + "; undoing it failed too (" + settleError + "); the next run of appmgr tries again";
      return false;
    }
    error = why + "; nothing installed";
    return false;
  };
  const auto crashed = [&](const std::string& at) {
    error = "stopped at " + at;
    return false;
  };
  Fault f = step("journal");
  if (f == Fault::kCrash) return crashed("journal");
  if (f == Fault::kFail || !SaveJournal(root, journal, why)) {
    error = f == Fault::kFail ? "cannot write the install journal" : why;
    error += "; nothing installed";
    return false;
  }
  fs::create_directories(target, ec);
  if (ec || !fs::is_directory(target, ec)) return undo(target.string() + ": cannot create the folder");
  std::vector<std::pair<fs::path, std::string>> staged;  // final path, new bytes
  for (size_t i = 0; i < setup.files.size(); ++i)
    staged.push_back({target / setup.files[i].name, std::move(contents[i])});
  if (!setup.registry.empty()) staged.push_back({registry, UpdatedRegistry(oldRegistry, setup.registry)});
  for (const auto& [final, bytes] : staged) {
    const std::string name = final.filename().string();
    f = step("stage " + name);
    if (f == Fault::kCrash) return crashed("stage " + name);
    const fs::path temporary = fs::path(final.string() + kTemporarySuffix);
    if (f == Fault::kFail || !platform::WriteWholeFile(temporary.string(), bytes.data(), bytes.size(), why))
      return undo(f == Fault::kFail ? temporary.string() + ": cannot write" : why);
  }

  // 3. Into place: the old file aside, the new one in its place; undone
  // from the journal when any rename fails or the run is cut off.
  journal.state = "commit";
  f = step("commit");
  if (f == Fault::kCrash) return crashed("commit");
  if (f == Fault::kFail || !SaveJournal(root, journal, why)) return undo("cannot write the install journal");
  for (const auto& [final, bytes] : staged) {
    const std::string name = final.filename().string();
    const fs::path backup = fs::path(final.string() + kBackupSuffix);
    if (fs::exists(fs::symlink_status(final, ec))) {
      f = step("aside " + name);
      if (f == Fault::kCrash) return crashed("aside " + name);
      if (f == Fault::kFail) ec = std::make_error_code(std::errc::io_error);
      else fs::rename(final, backup, ec);
      if (ec) return undo(final.string() + ": cannot move the previous file aside");
    }
    f = step("place " + name);
    if (f == Fault::kCrash) return crashed("place " + name);
    if (f == Fault::kFail) ec = std::make_error_code(std::errc::io_error);
    else fs::rename(fs::path(final.string() + kTemporarySuffix), final, ec);
    if (ec) return undo(final.string() + ": cannot replace the file");
  }
  journal.state = "done";
  f = step("done");
  if (f == Fault::kCrash) return crashed("done");
  if (f == Fault::kFail || !SaveJournal(root, journal, why)) return undo("cannot write the install journal");

  // 4. The previous files go; the journal with them. The install stands
  // whatever happens now (a failure here is finished at the next start).
  f = step("cleanup");
  if (f == Fault::kCrash) return crashed("cleanup");
  if (!Settle(root, journal, why)) {
    error = "installed, but " + why;
    return false;
  }
  report = "installed " + setup.application + " into " + target.string() + " (" +
           std::to_string(setup.files.size()) + " files, " +
           std::to_string(setup.registry.size()) + " registry values)";
  if (!recovered.empty()) report = recovered + "; " + report;
  return true;
}

}  // namespace appmgr
