// Reading an archive's files on the host through the armlet's own archive
// reader and decoder (PakOpen, PakRead), on a heap of their own, exactly as
// a demo slot reads them on the device.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kPakLentWorkBlock = 307200;  // the render context's back buffer

struct PakArmletRead {
  bool ok = false;
  std::vector<uint8_t> bytes;
  uint8_t statusFiles = 0;
  uint8_t statusSortz = 0;
  bool workBlockAccepted = true;  // SortzSetWorkBlock took the lent block
};

// Opens name inside archive and reads the whole file. The heap is sized for
// the largest entry plus a work area, so only the archive decides the result.
PakArmletRead PakReadThroughArmlet(const std::vector<uint8_t>& archive, const std::string& name);

// The status texts of statusFiles and statusSortz are the error report's:
// host::FilesStatusText and host::SortzStatusText (host/status_text.h).
