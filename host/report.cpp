// The error report (report.h): the "ERROR:" message composed from the
// status bytes and shown through the platform's message box. Host shell:
// ArmletEnv and platform::Platform only.
#include "host/report.h"

#include <cstring>

#include "host/host.h"
#include "platform/machine/wide_text.h"

using namespace tessalo;

namespace host {

const char* EngineDemoHostErrorText(int32_t code) {
  switch (code) {
    case 1: return "failed to allocate application memory";
    case 4: return "Cannot create application window";
    case 10: return "invalid window size";
    case 12: return "Failed to load pak file in ";
    default: return "Undefined error";
  }
}

int32_t WidenInPlace(uint8_t* buffer) {
  int32_t length = 0;
  while (buffer[length] != 0) ++length;
  // From the terminator backwards: byte i moves to 2i, which is at or after
  // i, so every byte is read before anything lands on it.
  for (int32_t i = length; i >= 0; --i) {
    const uint8_t c = buffer[i];
    buffer[2 * i] = c;
    buffer[2 * i + 1] = 0;
  }
  return length;
}

namespace {

// The 16-bit characters of a widened buffer, up to its terminator.
std::u16string WideFromBuffer(const uint8_t* buffer, int32_t maxChars) {
  std::u16string text;
  for (int32_t i = 0; i < maxChars; ++i) {
    const char16_t c = static_cast<char16_t>(buffer[2 * i] | buffer[2 * i + 1] << 8);
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

void Append(uint8_t* buffer, const char* text) {
  size_t at = std::strlen(reinterpret_cast<char*>(buffer));
  const size_t n = std::strlen(text);
  if (at + n >= static_cast<size_t>(kReportBytes) / 2) return;  // never happens: 246 at most
  std::memcpy(buffer + at, text, n + 1);
}

}  // namespace

std::u16string ArmletReportText(const ArmletEnv& env) {
  uint8_t buffer[kReportBytes] = {};
  Append(buffer, "ARMLET ERROR occured:");
  Append(buffer, "\nArmlet : \t");
  Append(buffer, formats::ArmletStatusText(env.statusArmlet));
  if (env.statusArmlet == kStatusSlotFailed && env.failedLoad[0] != 0) {
    // The name comes from the armlet's side of the block: printable ASCII
    // up to its terminator or the end of the field.
    char name[sizeof env.failedLoad + 1] = {};
    for (size_t i = 0; i < sizeof env.failedLoad && env.failedLoad[i] != 0; ++i) {
      const char c = env.failedLoad[i];
      name[i] = c >= 32 && c < 127 ? c : '?';
    }
    Append(buffer, ", cannot load ");
    Append(buffer, name);
  }
  Append(buffer, "\nMalloc : \t");
  Append(buffer, formats::MallocStatusText(env.statusMalloc));
  Append(buffer, "\nFiles  : \t");
  Append(buffer, formats::FilesStatusText(env.statusFiles));
  Append(buffer, "\nSortz  : \t");
  Append(buffer, formats::SortzStatusText(env.statusSortz));
  WidenInPlace(buffer);
  return WideFromBuffer(buffer, kReportBytes / 2);
}

std::u16string HostErrorReportText(const Host& host) {
  uint8_t buffer[kReportBytes] = {};
  Append(buffer, host.program.HostErrorText(host.hostError));
  const int32_t length = WidenInPlace(buffer);
  bool withFolder = false;
  for (int32_t code : host.program.folderErrorCode) withFolder = withFolder || host.hostError == code;
  if (withFolder) {
    // Append the wide install folder after the widened text.
    int32_t at = length;
    for (int32_t i = 0; i < host.installFolderLength && (at + 1) * 2 < kReportBytes; ++i, ++at) {
      buffer[2 * at] = static_cast<uint8_t>(host.installFolder[i] & 0xFF);
      buffer[2 * at + 1] = static_cast<uint8_t>(host.installFolder[i] >> 8);
    }
    buffer[2 * at] = 0;
    buffer[2 * at + 1] = 0;
  }
  return WideFromBuffer(buffer, kReportBytes / 2);
}

int ShowReport(Host& host) {
  const std::u16string text = !host.callFailure.empty() ? platform::Utf8ToWide(host.callFailure)
                              : host.hostError != 0     ? HostErrorReportText(host)
                                                        : ArmletReportText(*host.env);
  host.reportShown = true;
  return host.platform.MessageBox(host.window, text.c_str(), u"ERROR:", platform::MB_ICONERROR);
}

}  // namespace host
