// Building and inspecting pak archives on the host (the archive tool's
// library, also used by tests): entries become chunks, stored or Sortz
// compressed, behind the directory names, with the trailing work-block word.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class PakMode { kStore, kCompress, kAuto };

struct PakInput {
  std::string directory;  // "" = the root; a relative folder path otherwise
  std::string name;       // file name without its directory
  std::vector<uint8_t> bytes;
  // A stored file that is not held in memory: its bytes are read from
  // sourcePath (sourceSize of them) while the archive is written, and bytes
  // stays empty. Only for PakMode::kStore.
  std::string sourcePath = "";
  uint64_t sourceSize = 0;
};

// The CRC-32 a manifest records for the file (resources/pak_manifest.h).
uint32_t PakInputCrc(const PakInput& in);

// A file given by its full name inside the archive ("Tga24/Duck.tga"): the
// folder is what stands before the last slash, the root when there is none.
PakInput PakInputFromPath(const std::string& path, std::vector<uint8_t> bytes);

// What a render-context slot can open: a file that is assembled on the heap
// must fit beside the render context block (the heap's 618,496 bytes minus
// the 356,352-byte render context, less room for block headers and a
// demo's small allocations).
constexpr uint32_t kPakSlotFileLimit = 618496 - 356352 - 6144;

struct PakBuildResult {
  std::vector<uint8_t> archive;
  std::vector<std::string> warnings;
  std::string error;  // non-empty: nothing was built
};

// blockSize: bytes per compressed chunk (at most kSortzMaxBlock). manifest:
// end the archive with the entry that records every file's CRC-32
// (resources/pak_manifest.h), which the reader checks each file against.
PakBuildResult PakBuild(const std::vector<PakInput>& inputs, PakMode mode,
                        uint32_t blockSize = 0, bool manifest = true);

// Where PakWrite puts the archive, piece by piece, in order; false when a
// piece could not be written.
using PakSink = std::function<bool(const uint8_t* bytes, size_t count)>;

// PakBuild, handing the archive to sink as it is made: a stored file read
// from its source (PakInput::sourcePath) passes through in blocks and is
// never held whole. Returns "" or what went wrong (the sink then holds a
// part of an archive, to be abandoned).
std::string PakWrite(const std::vector<PakInput>& inputs, PakMode mode, const PakSink& sink,
                     std::vector<std::string>& warnings, uint32_t blockSize = 0,
                     bool manifest = true);

struct PakChunkInfo {
  uint8_t tag;
  uint32_t bodyLength;    // bytes in the archive
  uint32_t decodedLength; // bytes it yields (from the Sortz header when compressed)
  uint32_t workArea;      // work area its stream needs (0 when stored)
};

struct PakEntryInfo {
  std::string directory;
  std::string name;
  uint32_t size = 0;
  std::vector<PakChunkInfo> chunks;
  std::string Path() const { return directory.empty() ? name : directory + "/" + name; }
};

struct PakListing {
  std::vector<std::string> directories;
  std::vector<PakEntryInfo> entries;
  uint32_t workBlock = 0;
  // The manifest entry, when the archive ends with one: not among entries,
  // its CRC-32 of every entry here, of its names and bytes (or of its bytes
  // alone in older archives).
  bool hasManifest = false;
  bool manifestNamesBound = false;
  std::vector<uint32_t> manifest;
  std::string error;  // non-empty when the image does not parse
};

PakListing PakList(const std::vector<uint8_t>& archive);
