// The pak tool's own readers on an arbitrary image: its lister (PakList,
// behind `pak list` and `pak verify`) and the path of `pak cat` (the file
// read through the armlet's reader on a heap of the device's size). The
// lister must stay inside the image and agree with itself; every file it
// lists must then read back its listed size, or be refused with a
// documented status, and match the manifest's CRC-32 when the image has one.
#include <cstdint>
#include <string>
#include <vector>

#include "resources/pak.h"
#include "resources/pak_manifest.h"
#include "runtime/bytes.h"
#include "resources/sortz.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/lib/pak/pak_armlet.h"
#include "tools/lib/pak/pak_writer.h"

using namespace tessalo;

namespace {

std::string Folded(const std::string& path) {
  std::string f = path;
  for (char& c : f) {
    if (c == '\\') c = '/';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return f;
}

// Does opening e.Path() reach entry k, as PakOpen splits and compares names:
// a name without separators or NULs, a folder name without NULs, and no
// other entry under the same name in any letter case?
bool Reachable(const PakListing& listing, size_t k) {
  const PakEntryInfo& e = listing.entries[k];
  if (e.name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return false;
  if (e.directory.find('\0') != std::string::npos) return false;
  const std::string mine = Folded(e.Path());
  for (size_t i = 0; i < listing.entries.size(); ++i)
    if (i != k && Folded(listing.entries[i].Path()) == mine) return false;
  return true;
}

bool DocumentedFilesStatus(uint8_t s) {
  return s == kPakNoArchive || s == kPakNoMemory || s == kPakDecodeFailed || s == kPakBadCrc ||
         s == kPakDamaged || s == kPakBadParameter || s == kPakNotFound;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> archive(data, data + size);
  const PakListing listing = PakList(archive);
  uint64_t listed = 0;
  for (const PakEntryInfo& e : listing.entries) {
    fuzz::Check(e.name.size() <= 255 && e.directory.size() <= 255, "name longer than its byte");
    for (const PakChunkInfo& c : e.chunks) listed += 5 + uint64_t(c.bodyLength);
  }
  fuzz::Check(listed <= size, "chunks listed beyond the image");
  if (listing.hasManifest) {
    fuzz::Check(listing.error.empty(), "a manifest in a listing with an error");
    fuzz::Check(listing.manifest.size() == listing.entries.size(), "manifest count");
  }

  // `pak cat` of the first listed files, and of a name that is not there.
  std::vector<std::string> names;
  for (const PakEntryInfo& e : listing.entries)
    if (names.size() < 8) names.push_back(e.Path());
  names.push_back("absent/name.bin");
  for (size_t k = 0; k < names.size(); ++k) {
    const PakArmletRead r = PakReadThroughArmlet(archive, names[k]);
    fuzz::Check(r.heapBytes == kArmletHeapSize, "the heap is the device's");
    if (!r.ok) {
      fuzz::Check(r.bytes.empty(), "bytes kept from a failed read");
      fuzz::Check(DocumentedFilesStatus(r.statusFiles) || r.statusFiles == kPakOk ||
                      r.statusFiles == kPakBadHandle,
                  "undocumented files status");
      continue;
    }
    fuzz::Check(k + 1 < names.size(), "read a file that is not there");
    if (!Reachable(listing, k)) continue;
    // A listing cut short by an error still lists the entries before it,
    // each of which the reader walks exactly as the lister did.
    const PakEntryInfo& e = listing.entries[k];
    fuzz::Check(r.bytes.size() == e.size, "size differs from the listing");
    if (listing.hasManifest) {
      const uint32_t crc = listing.manifestNamesBound
                               ? PakInputCrc({e.directory, e.name, r.bytes})
                               : Crc32(r.bytes.data(), uint32_t(r.bytes.size()));
      fuzz::Check(crc == listing.manifest[k], "a name or bytes the manifest does not record");
    }
  }
  return 0;
}
