// Named read-only files inside the in-memory data archive, read through a
// small stdio-like interface. Every entry point leaves its outcome in
// statusFiles of ArmletEnv (PakOpen also copies the Sortz status).
#pragma once
#include <cstdint>

namespace tessalo {

// Files status codes (statusFiles).
enum : int32_t {
  kPakOk = 0,
  kPakNoArchive = 1,
  kPakNoMemory = 2,
  kPakDecodeFailed = 3,
  kPakBadCrc = 4,          // the bytes differ from the archive's manifest
  kPakDamaged = 5,
  kPakBadHandle = 6,
  kPakTooManyOpen = 7,
  kPakBadParameter = 8,
  kPakNotFound = 10,
};

// An open file of the system archive (see PakOpen); its record is private.
struct PakFile;

PakFile* PakOpen(const char* name, const char* mode);
int32_t PakRead(void* buffer, int32_t elementSize, int32_t count, PakFile* file);
int32_t PakClose(PakFile* file);
int32_t PakSeek(PakFile* file, int32_t offset, int32_t whence);
int32_t PakTell(PakFile* file);

}  // namespace tessalo
