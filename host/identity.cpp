// The application's identity for the host shell (identity.h). Host shell:
// the standard library only.
#include "host/identity.h"

#ifndef TESSALO_VERSION
#define TESSALO_VERSION "0"
#endif

namespace host {

namespace {

bool PrintableAscii(const std::string& text) {
  for (const char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return !text.empty();
}

std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

bool PlainName(const std::string& name) {
  if (name == "." || name == ".." || name.size() > size_t(kLongestInstallFolderName)) return false;
  return name.find_first_of("\\/") == std::string::npos;
}

// "A\B": no empty part, no leading or trailing separator.
bool KeyPath(const std::string& key) {
  if (key.front() == '\\' || key.back() == '\\') return false;
  return key.find("\\\\") == std::string::npos && key.find('/') == std::string::npos;
}

}  // namespace

const char* EngineVersion() { return TESSALO_VERSION; }

bool ResolveIdentity(const tessalo::AppIdentity& app, const std::string& programName,
                     Identity& out, std::string& error) {
  auto field = [&](const char* given, const std::string& fallback, const char* what,
                   std::string& text) {
    text = given != nullptr ? given : fallback;
    if (PrintableAscii(text)) return true;
    error = std::string("the application's ") + what + " '" + text +
            "' is empty or not printable ASCII";
    return false;
  };
  std::string title, folder, key;
  if (!field(app.name, programName, "name", out.name) ||
      !field(app.version, EngineVersion(), "version", out.version) ||
      !field(app.windowTitle, out.name, "window title", title) ||
      !field(app.installFolder, out.name, "install folder", folder))
    return false;
  if (!PlainName(folder)) {
    error = "the application's install folder '" + folder + "' is not a plain name of at most " +
            std::to_string(kLongestInstallFolderName) + " characters";
    return false;
  }
  if (!field(app.registryKey, "Software\\" + folder, "registry key", key)) return false;
  if (!KeyPath(key)) {
    error = "the application's registry key '" + key + "' has an empty part";
    return false;
  }
  out.runDemoTaps.clear();
  if (app.runDemoTapCount < 0 || app.runDemoTapCount > 100 ||
      (app.runDemoTapCount > 0 && app.runDemoTaps == nullptr)) {
    error = "the application's --run-demo table holds " + std::to_string(app.runDemoTapCount) +
            " buttons" + (app.runDemoTaps == nullptr ? " and no entries" : "");
    return false;
  }
  for (int32_t i = 0; i < app.runDemoTapCount; ++i) {
    const tessalo::TapPoint p = app.runDemoTaps[i];
    if (p.x < 0 || p.x >= 240 || p.y < 0 || p.y >= 320) {
      error = "the application's --run-demo button " + std::to_string(i) + " lies off the screen";
      return false;
    }
    out.runDemoTaps.push_back(p);
  }
  out.windowTitle = Widen(title);
  out.installFolder = Widen(folder);
  out.registryKey = Widen(key);
  return true;
}

std::string VersionLine(const Identity& identity) {
  return identity.name + " " + identity.version + " (Tessalo " + EngineVersion() + ")";
}

std::string IdentityText(const Identity& identity) {
  const auto narrow = [](const std::u16string& wide) { return std::string(wide.begin(), wide.end()); };
  return "name=" + identity.name + "\nversion=" + identity.version +
         "\nwindow-title=" + narrow(identity.windowTitle) +
         "\nregistry-key=" + narrow(identity.registryKey) +
         "\ninstall-folder=" + narrow(identity.installFolder) + "\n";
}

}  // namespace host
