/// @file
/// Named read-only files inside the in-memory data archive, read through a
/// small stdio-like interface. Every entry point leaves its outcome in
/// statusFiles of ArmletEnv (PakOpen also copies the Sortz status).
#pragma once
#include <cstdint>

namespace tessalo {

/// Files status codes (statusFiles).
enum : int32_t {
  kPakOk = 0,
  kPakNoArchive = 1,
  kPakNoMemory = 2,
  kPakDecodeFailed = 3,
  kPakBadCrc = 4,          ///< the bytes differ from the archive's manifest
  kPakDamaged = 5,
  kPakBadHandle = 6,
  kPakTooManyOpen = 7,
  kPakBadParameter = 8,
  kPakNotFound = 10,
};

/// An open file of the system archive (see PakOpen); its record is private.
struct PakFile;

/// Opens the archive file `name` (its path below the packed folder, e.g.
/// "Mesh/Torus.msh"); `mode` is "rb". A compressed file is decoded whole
/// here. Returns the handle, or null with statusFiles saying why (no
/// archive, not found, no memory, damaged, four files already open). Close
/// it with PakClose.
PakFile* PakOpen(const char* name, const char* mode);
/// Reads `count` elements of `elementSize` bytes into `buffer`. Returns
/// count, or 0 when fewer are left (nothing is read then) or on a bad
/// handle or parameter.
int32_t PakRead(void* buffer, int32_t elementSize, int32_t count, PakFile* file);
/// Closes the handle and frees what PakOpen decoded. Returns 0, -1 for a
/// handle that is not open.
int32_t PakClose(PakFile* file);
/// Moves the read position: `whence` 0 to `offset`, 1 by `offset` from the
/// current position, 2 to `offset` bytes before the end. Returns 0, or 1
/// when the position would leave the file or a parameter is bad.
int32_t PakSeek(PakFile* file, int32_t offset, int32_t whence);
/// The read position in bytes from the file's start, -1 for a bad handle.
int32_t PakTell(PakFile* file);

}  // namespace tessalo
