// The archive's manifest: a CRC-32 of every file, checked by PakOpen after a
// file is assembled, because the Sortz checksum alone lets some damaged
// streams through (it is an XOR of 32-bit words, blind to rearrangements
// that keep each byte's position modulo 4).
//
// The manifest is an optional last entry: in the root, with an empty name
// (so that no PakOpen can name it), stored as one plain chunk; the third
// word of the archive header (0 in archives without a manifest) is the
// offset of that chunk's body in the image. The body is
//
//   0   4        magic "PKMF"
//   4   4        count: the number of entries before it (u32)
//   8   4 x count  CRC-32 of entry k's file bytes, k = 0 .. count - 1
//   ... 4        CRC-32 of all the bytes above
//
// An archive whose third header word does not lead to the magic has no
// manifest and is read without the check; one that leads to the magic but
// not to a whole manifest for the archive's entry count is damaged.
#pragma once
#include <cstdint>

namespace tessalo {

constexpr uint8_t kPakManifestMagic[4] = {'P', 'K', 'M', 'F'};

constexpr uint32_t PakManifestBytes(uint32_t count) { return 12 + 4 * count; }

// The CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, register
// starting at all ones, inverted at the end).
uint32_t PakCrc32(const uint8_t* bytes, uint32_t count);

// Does a body of `length` bytes start as a manifest (its magic)?
bool PakManifestMarked(const uint8_t* body, uint32_t length);

// Is body a whole manifest covering `count` entries: the right length, count
// and magic, and its own CRC-32 holds?
bool PakManifestWhole(const uint8_t* body, uint32_t length, uint32_t count);

// The CRC-32 the manifest records for entry k, when body is a whole manifest
// covering `count` entries (PakManifestWhole). False otherwise.
bool PakManifestEntry(const uint8_t* body, uint32_t length, uint32_t count, uint32_t k,
                      uint32_t& crc);

}  // namespace tessalo
