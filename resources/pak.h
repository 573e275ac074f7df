// Named read-only files inside the in-memory data archive, read through a
// small stdio-like interface. Every entry point leaves its outcome in
// statusFiles of ArmletEnv (PakOpen also copies the Sortz status).
#pragma once
#include <cstdint>

namespace tessalo {

struct SortzState;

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

struct PakFile {
  uint32_t size;
  uint32_t position;
  uint8_t owned;           // data is a heap buffer that PakClose frees
  uint8_t open;
  const uint8_t* firstChunk;
  const uint8_t* data;     // null for an empty file
};

struct Pak {
  int32_t status;
  SortzState* sortz;
  uint32_t length;
  const uint8_t* data;     // null = no archive
  const uint8_t* end;
  PakFile files[4];
  char lastName[24];       // the latest name PakOpen was asked for, cut to 23 bytes
};

Pak& PakSystem();
void PakSetup(Pak& pak, SortzState* sortz, const void* data, uint32_t length);

PakFile* PakOpen(const char* name, const char* mode);
int32_t PakRead(void* buffer, int32_t elementSize, int32_t count, PakFile* file);
int32_t PakClose(PakFile* file);
int32_t PakSeek(PakFile* file, int32_t offset, int32_t whence);
int32_t PakTell(PakFile* file);

// The inner operations on a given archive: they leave their outcome in
// pak.status only (the entry points above copy it to ArmletEnv).
PakFile* PakOpen(Pak& pak, const char* name, const char* mode);
int32_t PakRead(Pak& pak, void* buffer, int32_t elementSize, int32_t count, PakFile* file);
int32_t PakClose(Pak& pak, PakFile* file);
int32_t PakSeek(Pak& pak, PakFile* file, int32_t offset, int32_t whence);
int32_t PakTell(Pak& pak, PakFile* file);

}  // namespace tessalo
