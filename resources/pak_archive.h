// Private to the resources: the archive record, the open-file record and
// the operations on a given archive, behind the entry points of pak.h that
// read the system archive. ResourcesStart sets the system archive up.
#pragma once
#include <cstdint>

#include "resources/pak.h"

namespace tessalo {

struct SortzState;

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

// The inner operations on a given archive: they leave their outcome in
// pak.status only (the entry points of pak.h copy it to ArmletEnv).
PakFile* PakOpen(Pak& pak, const char* name, const char* mode);
int32_t PakRead(Pak& pak, void* buffer, int32_t elementSize, int32_t count, PakFile* file);
int32_t PakClose(Pak& pak, PakFile* file);
int32_t PakSeek(Pak& pak, PakFile* file, int32_t offset, int32_t whence);
int32_t PakTell(Pak& pak, PakFile* file);

}  // namespace tessalo
