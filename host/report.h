// The error report: one message box ("ERROR:") that says why a run did not
// end normally, composed as 8-bit text and widened in place to 16-bit
// characters. The texts are the system's own, typos included.
#pragma once
#include <cstdint>
#include <string>

#include "formats/status_text.h"
#include "runtime/armlet_env.h"

namespace host {

struct Host;

// enginedemo's host error table.
const char* EngineDemoHostErrorText(int32_t code);

// Turns the terminated 8-bit string at `buffer` into 16-bit little-endian
// characters in the same buffer, working from the terminator backwards.
// The buffer must hold 2 * length + 2 bytes. Returns the length.
int32_t WidenInPlace(uint8_t* buffer);

// The report's text as the message box receives it.
std::u16string ArmletReportText(const tessalo::ArmletEnv& env);
std::u16string HostErrorReportText(const Host& host);

// Shows the report for the host's state; returns the message box result.
int ShowReport(Host& host);

}  // namespace host
