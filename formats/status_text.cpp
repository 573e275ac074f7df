// The texts of ArmletEnv's status bytes (status_text.h). Host code: reads
// runtime/armlet_env.h's constants and nothing else of the armlet.
#include "formats/status_text.h"

#include "runtime/armlet_env.h"

using namespace tessalo;

namespace formats {

const char* ArmletStatusText(uint8_t value) {
  switch (value) {
    case 0: return "ok";
    case kStatusStdlibFailed: return "failed to init stdlib";
    case kStatusGameFailed: return "failed to init game";
    case kStatusDivision: return "division overflow";
    case kStatusSlotFailed: return "failed to start demo";
    case kStatusNotStarted: return "not started (no ArmletStart on the first call)";
    default: return "Undefined error";  // 13 included: a quit is no error text
  }
}

const char* MallocStatusText(uint8_t value) {
  static const char* const kTexts[] = {
      "ok",
      "Heap corrupted (write out of the boundaries of an allocated buffer occured)",
      "Damaged block, (repeared successfully)",
      "Alloc/Realloc failed due to lack of memory",
      "Negative memory size passed to Malloc/Realloc",
      "Unrecognized ptr passed to Free/Realloc",
      "Free already done on ptr",
  };
  return value < sizeof kTexts / sizeof kTexts[0] ? kTexts[value] : "Unrefferenced error";
}

const char* FilesStatusText(uint8_t value) {
  static const char* const kTexts[] = {
      "ok",
      "package address not initialized",
      "failed to allocate memory (to uncompress)",
      "unzip failed",
      "bad file crc",
      "pak file corrupted",
      "unrecognized handle",
      "to many opened files",
      "bad or unsupported parameters passed to function",
      "size of fixed memory block too small",
      "file not found in pak (or bad path)",
  };
  return value < sizeof kTexts / sizeof kTexts[0] ? kTexts[value] : "Unrefferenced error";
}

const char* SortzStatusText(uint8_t value) {
  static const char* const kTexts[] = {
      "ok", "cannot allocate memory", "CRC error", "bad parameter",
      "fixed uncompress block size too small",
  };
  return value < sizeof kTexts / sizeof kTexts[0] ? kTexts[value] : "";
}

}  // namespace formats
