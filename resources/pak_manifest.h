// The archive's manifest: a CRC-32 of every file bound to its name, checked
// by PakOpen after a file is assembled, because the Sortz checksum alone
// lets some damaged streams through (it is an XOR of 32-bit words, blind to
// rearrangements that keep each byte's position modulo 4), stored chunks
// carry no check at all, and a damaged name would otherwise hand out
// another file's bytes under it.
//
// The manifest is the last entry: in the root, with an empty name (so that
// no PakOpen can name it), stored as one plain chunk that ends where the
// work-block word begins; the third word of the archive header (0 in
// archives without a manifest) is the offset of that chunk's body in the
// image. The body is
//
//   0   4        magic "PKM2"
//   4   4        count: the number of entries before it (u32)
//   8   4 x count  CRC-32 of entry k, k = 0 .. count - 1 (PakEntryCrc)
//   ... 4        CRC-32 of all the bytes above
//
// Entry k's CRC-32 runs over its directory name's length byte and text (0
// and nothing for the root), its file name's length byte and text, both as
// stored in the archive, then the file's bytes. Archives written before the
// names were bound carry the magic "PKMF" and a CRC-32 of the file's bytes
// alone; they are read and checked as they were written.
//
// The manifest is known by its structure (an entry where the last one must
// be, with an empty name, one stored chunk of the right length, the magic)
// and by the header word together: an archive that shows any of these
// without all of them, or whose manifest fails its own CRC-32, is damaged.
// An archive that shows none of them has no manifest and is read unchecked,
// whatever its third header word holds.
#pragma once
#include <cstdint>

namespace tessalo {

constexpr uint8_t kPakManifestMagic[4] = {'P', 'K', 'M', '2'};
constexpr uint8_t kPakManifestMagicBytesOnly[4] = {'P', 'K', 'M', 'F'};

constexpr uint32_t PakManifestBytes(uint32_t count) { return 12 + 4 * count; }

// The CRC-32 the manifest records for a file: directory name (empty for the
// root), file name and bytes, each name with its length byte in front.
uint32_t PakEntryCrc(const uint8_t* directory, uint32_t directoryLength, const uint8_t* name,
                     uint32_t nameLength, const uint8_t* bytes, uint32_t size);

// What an archive image says about its manifest.
struct PakManifestView {
  enum Kind : uint8_t {
    kNone,       // no trace of one: read unchecked
    kNamed,      // whole, CRCs bound to names
    kBytesOnly,  // whole, CRCs of the bytes alone (older archives)
    kDamaged,    // a manifest that is not whole or disagrees with the header
  };
  Kind kind;
  uint32_t count;        // entries it covers (the archive's entry count - 1)
  const uint8_t* crcs;   // count little-endian words, when whole
};

// Finds the manifest of the image of `length` bytes (at least the 12-byte
// header and the 4-byte work-block word; shorter images have none).
PakManifestView PakFindManifest(const uint8_t* image, uint32_t length);

// The CRC-32 recorded for entry k < count of a whole manifest.
uint32_t PakManifestCrc(const PakManifestView& manifest, uint32_t k);

// Does entry k (k < count), with these names and bytes, match a whole
// manifest?
bool PakManifestMatches(const PakManifestView& manifest, uint32_t k, const uint8_t* directory,
                        uint32_t directoryLength, const uint8_t* name, uint32_t nameLength,
                        const uint8_t* bytes, uint32_t size);

}  // namespace tessalo
