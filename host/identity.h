// The application's identity as the host shell uses it: the armlet's
// tessalo::AppIdentity with every default filled in and its texts checked,
// in the host's own forms (wide texts for the window and the registry).
#pragma once
#include <string>
#include <vector>

#include "runtime/app_identity.h"

namespace host {

struct Identity {
  std::string name;                       // in messages, --help and --version
  std::string version;                    // the application's version
  std::u16string windowTitle = u"Tessalo Demo";  // window class and title
  std::u16string registryKey = u"Software\\Tessalo";  // under HKEY_LOCAL_MACHINE
  std::u16string installFolder = u"Tessalo";      // below the registry's folder
  std::vector<tessalo::TapPoint> runDemoTaps;     // --run-demo N taps entry N
};

// Longest install folder name an application may give.
constexpr int kLongestInstallFolderName = 32;

// The engine's version ("MAJOR.MINOR.PATCH").
const char* EngineVersion();

// `app` with its null fields filled in: the name is `programName`, the
// version the engine's, the title the name, the install folder the name
// and the registry key "Software\" + the install folder. false + a message
// naming the field when a text is unusable (empty, not printable ASCII, an
// install folder that is not a plain name, a registry key with an empty
// part, a tap table that does not fit the screen).
bool ResolveIdentity(const tessalo::AppIdentity& app, const std::string& programName,
                     Identity& out, std::string& error);

// The --version line: "NAME VERSION (Tessalo ENGINE)".
std::string VersionLine(const Identity& identity);

// The --identity text, one "field=value" line each (name, version,
// window-title, registry-key, install-folder), for build scripts that lay
// out the program's device folder.
std::string IdentityText(const Identity& identity);

}  // namespace host
