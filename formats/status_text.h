// The texts of the four status bytes of ArmletEnv, as the error report and
// the archive tool print them. The texts are the system's own, typos
// included.
#pragma once
#include <cstdint>

namespace formats {

const char* ArmletStatusText(uint8_t value);
const char* MallocStatusText(uint8_t value);
const char* FilesStatusText(uint8_t value);
const char* SortzStatusText(uint8_t value);  // "" for an unknown value

}  // namespace formats
