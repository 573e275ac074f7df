/// @file
/// The application's identity: what the host shell calls a linked armlet
/// (its name in messages, --help and --version, its version, its window
/// title) and where it keeps its files on the device (the registry key that
/// names the folder above its install folder, and the install folder's own
/// name). An application sets all of it in one place, beside its
/// ArmletMain:
///
///     TESSALO_APP_IDENTITY("hello-armlet", "1.0", "Hello Armlet",
///                          "Software\\HelloArmlet", "HelloArmlet");
///
/// An application that sets nothing gets the host's defaults: the name is
/// the executable's file name, the version the engine's, the window title
/// the name, the install folder the name and the registry key "Software\"
/// followed by the install folder. Each field left null gets its default
/// the same way.
///
/// The identity is data only (constant, no constructor), so defining it in
/// armlet code keeps the armlet's rules. The raw image carries none: an
/// image runs under armlethost with the host's own identity.
#pragma once
#include <cstdint>

namespace tessalo {

/// A point of the 240 x 320 back buffer, in pixels (x to the right, y down).
struct TapPoint {
  int16_t x;  ///< column, 0..239
  int16_t y;  ///< row, 0..319
};

/// Who the application is, for the host shell. Every text is plain ASCII
/// and null-terminated; a null field takes the default given in the file's
/// description.
struct AppIdentity {
  const char* name;           ///< program name in messages, --help, --version
  const char* version;        ///< the application's version, e.g. "1.0"
  const char* windowTitle;    ///< the window's title (and the window class)
  /// Registry key under HKEY_LOCAL_MACHINE whose default value names the
  /// folder above the install folder, e.g. "Software\\HelloArmlet".
  const char* registryKey;
  /// The install folder's own name below that folder, e.g. "HelloArmlet":
  /// the data and settings files are looked for in VALUE\\FOLDER\\. A
  /// plain name of 1 to 32 characters: no "\\" or "/", not "." or "..".
  const char* installFolder;
  /// Menu buttons that --run-demo N taps (button N's centre, on the second
  /// frame); null: the program has no --run-demo.
  const TapPoint* runDemoTaps;
  int32_t runDemoTapCount;  ///< entries of runDemoTaps, 0..100
};

/// The application's identity, defined once per program by
/// TESSALO_APP_IDENTITY (or as an AppIdentity of its own). The host shell
/// brings a default of all-null fields for a program that defines none.
extern const AppIdentity kAppIdentity;

}  // namespace tessalo

/// Defines the application's identity (tessalo::kAppIdentity): name,
/// version, window title, registry key and install folder, in this order;
/// see tessalo::AppIdentity. Write it once, at file scope, in the source
/// that defines ArmletMain.
#define TESSALO_APP_IDENTITY(name, version, windowTitle, registryKey, installFolder) \
  constexpr ::tessalo::AppIdentity tessalo::kAppIdentity = {                       \
      name, version, windowTitle, registryKey, installFolder, nullptr, 0}
