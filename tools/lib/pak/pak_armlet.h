// Reading an archive's files on the host through the armlet's own archive
// reader and decoder (PakOpen, PakRead), on a heap of their own, exactly as
// a demo slot reads them on the device.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/armlet_env.h"

constexpr uint32_t kPakLentWorkBlock = 307200;  // the render context's back buffer
constexpr uint32_t kPakLargestHeap = 0x7FFFFFF0;

struct PakArmletRead {
  bool ok = false;
  std::vector<uint8_t> bytes;
  uint8_t statusFiles = 0;
  uint8_t statusSortz = 0;
  bool workBlockAccepted = true;  // SortzSetWorkBlock took the lent block
  int32_t heapBytes = 0;          // the heap it was read on
  bool heapMade = true;           // false: no memory for that heap; nothing was read
  uint64_t heapNeeded = 0;        // on a failure for want of memory: about what the file needs
};

// Opens name inside archive and reads the whole file, on a heap of heapBytes
// (the device's by default: what the archive claims never sizes it, so a
// damaged size field cannot ask the host for gigabytes).
PakArmletRead PakReadThroughArmlet(const std::vector<uint8_t>& archive, const std::string& name,
                                   int32_t heapBytes = tessalo::kArmletHeapSize);

// The status texts of statusFiles and statusSortz are the error report's:
// formats::FilesStatusText and formats::SortzStatusText (formats/status_text.h).
