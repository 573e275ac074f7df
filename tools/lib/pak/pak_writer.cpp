// Archive building and listing for the host tool.
#include "tools/lib/pak/pak_writer.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "resources/pak_manifest.h"
#include "runtime/bytes.h"
#include "tools/lib/sortz/sortz_encoder.h"

using namespace tessalo;

namespace {

constexpr uint8_t kTagCompressedLast = 0x5A;
constexpr uint8_t kTagCompressedMore = 0xAA;
constexpr uint8_t kTagStoredLast = 0x55;
constexpr uint8_t kTagStoredMore = 0xA5;

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct Piece {
  bool compressed;
  std::vector<uint8_t> body;
  uint32_t workArea;
};

// The chunks of one file: compressed blocks where the mode wants them, runs
// of stored blocks joined into one stored chunk.
std::vector<Piece> Split(const std::vector<uint8_t>& bytes, PakMode mode, uint32_t blockSize) {
  std::vector<Piece> pieces;
  if (bytes.empty()) return pieces;
  if (mode == PakMode::kStore) {
    pieces.push_back({false, bytes, 0});
    return pieces;
  }
  for (size_t at = 0; at < bytes.size(); at += blockSize) {
    const size_t n = std::min<size_t>(blockSize, bytes.size() - at);
    std::vector<uint8_t> stream = SortzEncode(bytes.data() + at, n);
    if (mode == PakMode::kCompress || stream.size() < n) {
      pieces.push_back({true, std::move(stream), static_cast<uint32_t>(SortzWorkArea(n))});
    } else if (!pieces.empty() && !pieces.back().compressed) {
      pieces.back().body.insert(pieces.back().body.end(), bytes.begin() + at,
                                bytes.begin() + at + n);
    } else {
      pieces.push_back({false, std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + n), 0});
    }
  }
  return pieces;
}

}  // namespace

uint32_t PakInputCrc(const PakInput& in) {
  return PakEntryCrc(reinterpret_cast<const uint8_t*>(in.directory.data()),
                     static_cast<uint32_t>(in.directory.size()),
                     reinterpret_cast<const uint8_t*>(in.name.data()),
                     static_cast<uint32_t>(in.name.size()), in.bytes.data(),
                     static_cast<uint32_t>(in.bytes.size()));
}

PakInput PakInputFromPath(const std::string& path, std::vector<uint8_t> bytes) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path, std::move(bytes)};
  return {path.substr(0, slash), path.substr(slash + 1), std::move(bytes)};
}

namespace {

// One entry as it will be written: its chunks, or (a stored file streamed
// from its source) one stored chunk of the source's bytes.
struct Planned {
  const PakInput* in;
  std::vector<Piece> pieces;
  bool streamed;
  uint64_t size;  // the file's bytes
};

// Streams a source file's bytes into the sink, continuing crc over them.
// false + error when it cannot be read or no longer has its size.
bool StreamSource(const PakInput& in, const PakSink& sink, uint32_t& crc, std::string& error) {
  std::FILE* file = std::fopen(in.sourcePath.c_str(), "rb");
  if (file == nullptr) {
    error = "cannot open " + in.sourcePath;
    return false;
  }
  std::vector<uint8_t> block(1 << 20);
  uint64_t left = in.sourceSize;
  bool ok = true;
  while (ok && left != 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
    const size_t got = std::fread(block.data(), 1, want, file);
    if (got != want) {
      error = std::ferror(file) ? "cannot read " + in.sourcePath
                                : in.sourcePath + " became shorter while it was read";
      ok = false;
      break;
    }
    crc = Crc32(block.data(), static_cast<uint32_t>(got), crc);
    if (!sink(block.data(), got)) {
      error = "cannot write the archive";
      ok = false;
    }
    left -= got;
  }
  if (ok && std::fgetc(file) != EOF) {
    error = in.sourcePath + " became longer while it was read";
    ok = false;
  }
  std::fclose(file);
  return ok;
}

}  // namespace

std::string PakWrite(const std::vector<PakInput>& inputs, PakMode mode, const PakSink& sink,
                     std::vector<std::string>& warnings, uint32_t blockSize, bool manifest) {
  if (blockSize == 0 || blockSize > kSortzMaxBlock) blockSize = kSortzMaxBlock;

  std::vector<std::string> directories;
  std::map<std::string, uint32_t> directoryIndex;
  for (const PakInput& in : inputs) {
    if (in.name.empty() || in.name.size() > 255) return "file name must have 1 to 255 bytes: " + in.name;
    if (in.directory.size() > 255) return "directory name longer than 255 bytes: " + in.directory;
    const uint64_t size = in.sourcePath.empty() ? in.bytes.size() : in.sourceSize;
    if (size > 0xFFFFFFFFu) return "file too large: " + in.name;
    if (!in.directory.empty() && !directoryIndex.count(in.directory)) {
      directories.push_back(in.directory);
      directoryIndex[in.directory] = static_cast<uint32_t>(directories.size());
      if (directories.size() > 0xFFFF) return "more than 65535 directories";
    }
  }
  if (inputs.size() >= 0xFFFFFFFFu / 4 - 3) return "too many files";

  // Every chunk planned first, so that the header can say where the
  // manifest will be before anything is written.
  std::vector<Planned> plan;
  uint64_t at = 12;
  for (const std::string& d : directories) at += 1 + d.size();
  uint32_t workBlock = 0;
  for (const PakInput& in : inputs) {
    Planned p{&in, {}, !in.sourcePath.empty(), 0};
    if (p.streamed) {
      if (mode != PakMode::kStore) return "only stored files are read from their source: " + in.name;
      p.size = in.sourceSize;
    } else {
      p.size = in.bytes.size();
      p.pieces = Split(in.bytes, mode, blockSize);
    }
    at += 9 + in.name.size();
    if (p.streamed && p.size != 0) at += 5 + p.size;
    for (const Piece& piece : p.pieces) {
      at += 5 + piece.body.size();
      workBlock = std::max(workBlock, piece.workArea);
    }
    const bool inPlace = p.streamed || (p.pieces.size() == 1 && !p.pieces[0].compressed);
    if (!inPlace && p.size > kPakSlotFileLimit) {
      const std::string path = in.directory.empty() ? in.name : in.directory + "/" + in.name;
      warnings.push_back(path + ": " + std::to_string(p.size) +
                         " bytes are assembled on the heap when opened; a demo slot can "
                         "open at most " + std::to_string(kPakSlotFileLimit) +
                         " (store it as one plain chunk with --store to read it in place)");
    }
    plan.push_back(std::move(p));
  }
  const uint64_t bodyAt = at + 14;  // the manifest's entry head, then its body
  const uint64_t total = (manifest ? bodyAt + PakManifestBytes(uint32_t(inputs.size())) : at) + 4;
  if (total > 0xFFFFFFFFu) return "the archive would have " + std::to_string(total) +
                                  " bytes, more than the 4 GiB an archive can have";

  std::vector<uint8_t> out;  // bytes waiting for the sink
  const auto flush = [&] {
    const bool ok = out.empty() || sink(out.data(), out.size());
    out.clear();
    return ok;
  };
  Put32(out, static_cast<uint32_t>(inputs.size() + (manifest ? 1 : 0)));
  Put32(out, static_cast<uint32_t>(directories.size()));
  Put32(out, manifest ? static_cast<uint32_t>(bodyAt) : 0);
  for (const std::string& d : directories) {
    out.push_back(static_cast<uint8_t>(d.size()));
    out.insert(out.end(), d.begin(), d.end());
  }
  std::vector<uint32_t> crcs;
  for (size_t k = 0; k < plan.size(); ++k) {
    const Planned& p = plan[k];
    const PakInput& in = *p.in;
    out.push_back(static_cast<uint8_t>(in.name.size()));
    out.push_back(static_cast<uint8_t>(k & 0xFF));
    Put16(out, in.directory.empty() ? 0 : directoryIndex[in.directory]);
    Put32(out, static_cast<uint32_t>(p.size));
    out.insert(out.end(), in.name.begin(), in.name.end());
    out.push_back(0);
    if (p.streamed) {
      uint32_t crc = PakInputCrc({in.directory, in.name, {}});
      if (p.size != 0) {
        out.push_back(kTagStoredLast);
        Put32(out, static_cast<uint32_t>(p.size));
        std::string error;
        if (!flush()) return "cannot write the archive";
        if (!StreamSource(in, sink, crc, error)) return error;
      }
      crcs.push_back(crc);
      continue;
    }
    for (size_t i = 0; i < p.pieces.size(); ++i) {
      const bool last = i + 1 == p.pieces.size();
      const Piece& piece = p.pieces[i];
      out.push_back(piece.compressed ? (last ? kTagCompressedLast : kTagCompressedMore)
                                     : (last ? kTagStoredLast : kTagStoredMore));
      Put32(out, static_cast<uint32_t>(piece.body.size()));
      out.insert(out.end(), piece.body.begin(), piece.body.end());
    }
    crcs.push_back(PakInputCrc(in));
    if (!flush()) return "cannot write the archive";
  }
  if (manifest) {
    // The last entry: nameless, in the root, one stored chunk.
    std::vector<uint8_t> body(kPakManifestMagic, kPakManifestMagic + 4);
    Put32(body, static_cast<uint32_t>(inputs.size()));
    for (const uint32_t crc : crcs) Put32(body, crc);
    Put32(body, Crc32(body.data(), static_cast<uint32_t>(body.size())));
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(inputs.size() & 0xFF));
    Put16(out, 0);
    Put32(out, static_cast<uint32_t>(body.size()));
    out.push_back(0);
    out.push_back(kTagStoredLast);
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
  }
  Put32(out, workBlock);
  return flush() ? "" : "cannot write the archive";
}

PakBuildResult PakBuild(const std::vector<PakInput>& inputs, PakMode mode, uint32_t blockSize,
                        bool manifest) {
  PakBuildResult result;
  std::vector<uint8_t>& archive = result.archive;
  const PakSink sink = [&](const uint8_t* bytes, size_t n) {
    archive.insert(archive.end(), bytes, bytes + n);
    return true;
  };
  result.error = PakWrite(inputs, mode, sink, result.warnings, blockSize, manifest);
  if (!result.error.empty()) archive.clear();
  return result;
}

PakListing PakList(const std::vector<uint8_t>& archive) {
  PakListing listing;
  const uint8_t* p = archive.data();
  size_t at = 0;
  const size_t size = archive.size();
  auto need = [&](size_t n) { return n <= size - at; };
  if (size < 16 || size > 0xFFFFFFFFu) {
    listing.error = size < 16 ? "shorter than the smallest archive (16 bytes)"
                              : "larger than an archive can be (4 GiB)";
    return listing;
  }
  listing.workBlock = Get32(p + size - 4);
  const uint32_t fileCount = Get32(p);
  const uint32_t dirCount = Get32(p + 4);
  at = 12;
  for (uint32_t k = 0; k < dirCount; ++k) {
    if (!need(1) || !need(1 + size_t(p[at]))) {
      listing.error = "directory names run past the end";
      return listing;
    }
    listing.directories.emplace_back(reinterpret_cast<const char*>(p + at + 1), p[at]);
    at += 1 + p[at];
  }
  for (uint32_t k = 0; k < fileCount; ++k) {
    PakEntryInfo e;
    if (!need(8) || !need(9 + size_t(p[at]))) {
      listing.error = "entry " + std::to_string(k) + " runs past the end";
      return listing;
    }
    const uint32_t n = p[at];
    if (p[at + 1] != (k & 0xFF)) {
      listing.error = "entry " + std::to_string(k) + " has a wrong check byte";
      return listing;
    }
    const uint32_t dir = uint32_t(p[at + 2]) | uint32_t(p[at + 3]) << 8;
    if (dir > listing.directories.size()) {
      listing.error = "entry " + std::to_string(k) + " names a missing directory";
      return listing;
    }
    if (dir != 0) e.directory = listing.directories[dir - 1];
    e.size = Get32(p + at + 4);
    e.name.assign(reinterpret_cast<const char*>(p + at + 8), n);
    at += 9 + n;
    if (e.size != 0) {
      for (;;) {
        if (!need(5)) {
          listing.error = e.Path() + ": chunk header past the end";
          return listing;
        }
        PakChunkInfo c{p[at], Get32(p + at + 1), 0, 0};
        at += 5;
        if (!need(c.bodyLength) ||
            (c.tag != kTagCompressedLast && c.tag != kTagCompressedMore &&
             c.tag != kTagStoredLast && c.tag != kTagStoredMore)) {
          listing.error = e.Path() + ": bad chunk";
          return listing;
        }
        const bool compressed = c.tag == kTagCompressedLast || c.tag == kTagCompressedMore;
        if (!compressed) {
          c.decodedLength = c.bodyLength;
        } else if (c.bodyLength >= 14) {
          c.decodedLength = Get32(p + at + 10);
          c.workArea = static_cast<uint32_t>(SortzWorkArea(Get32(p + at)));
        }
        at += c.bodyLength;
        e.chunks.push_back(c);
        if (c.tag == kTagCompressedLast || c.tag == kTagStoredLast) break;
      }
    }
    listing.entries.push_back(std::move(e));
  }
  // The last entry is the manifest when the archive has one.
  const PakManifestView manifest = PakFindManifest(p, static_cast<uint32_t>(size));
  if (manifest.kind == PakManifestView::kDamaged) {
    listing.error = "the manifest (last entry) is damaged or disagrees with the header";
  } else if (manifest.kind != PakManifestView::kNone) {
    // The walk's last entry must be the manifest the tail holds.
    if (listing.entries.empty() || !listing.entries.back().name.empty() ||
        !listing.entries.back().directory.empty()) {
      listing.error = "the manifest is not the last entry the walk reaches";
      return listing;
    }
    listing.entries.pop_back();
    listing.hasManifest = true;
    listing.manifestNamesBound = manifest.kind == PakManifestView::kNamed;
    for (uint32_t k = 0; k < manifest.count; ++k)
      listing.manifest.push_back(PakManifestCrc(manifest, k));
  }
  return listing;
}
