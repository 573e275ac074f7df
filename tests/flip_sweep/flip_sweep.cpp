// Every single-bit flip of an archive, read back through the armlet's own
// archive reader and decoder (as a demo slot reads its files): no flip may
// make a file open with other bytes than it was built from, nor make a name
// open that the archive does not hold. A flip that does is data reported as
// right that is wrong, and fails the sweep.
//
//   flip_sweep ARCHIVE [--every N] [--start K] [--heads H] [--bits B,B,...]
//              [--structure-every S] [--jobs J]
//
// Two kinds of flip. Stream flips are numbered over the bits of all
// compressed chunk bodies in archive order, each body's bytes least
// significant bit first; each is read back through the file the stream
// belongs to. --every N tries every N-th from K (default: all of them);
// --heads H tries besides every bit of the first H bytes of each stream
// (its header, where the lengths and the transform's primary index are);
// --bits tries the listed ones besides. Structure flips are every bit of
// every other byte: the header (its counts and the word that leads to the
// manifest), the directory names, each entry's fields and name, the chunk
// heads, stored bodies, the manifest and the work-block word. Each is read
// back through every name the archive held and every name the flipped
// archive lists. --structure-every S tries every S-th of them (default:
// all; 0: none). J worker processes share the work (the armlet's state is
// one per process).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "formats/status_text.h"
#include "resources/pak.h"
#include "tools/lib/pak/pak_armlet.h"
#include "tools/lib/pak/pak_writer.h"
#include "tools/lib/sandbox/armlet_sandbox.h"

using namespace tessalo;

namespace {

struct Stream {
  size_t entry;      // index into the listing's entries
  size_t bodyAt;     // offset of the chunk body in the archive
  uint32_t length;   // body bytes
  uint64_t firstBit; // number of its first flip
};

struct Tally {
  uint64_t tried = 0;
  uint64_t original = 0;  // every file read gave its own bytes
  uint64_t wrong = 0;
  std::map<std::pair<int, int>, uint64_t> refused;  // (files, sortz) status -> opens
  std::vector<std::string> wrongFlips;
};

// A name as the reader compares it: backslash as slash, a to z as A to Z.
std::string Folded(std::string name) {
  for (char& c : name) {
    if (c == '\\') c = '/';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

struct Original {
  std::vector<std::string> names;                        // as listed
  std::map<std::string, std::vector<uint8_t>> byFolded;  // every file's bytes
};

int Usage() {
  std::fprintf(stderr,
               "usage: flip_sweep ARCHIVE [--every N] [--start K] [--heads H] [--jobs J] "
               "[--bits B,B,...]\n");
  return 2;
}

// The file's bytes as the armlet of a started sandbox reads them, or false
// with the status.
bool ReadIn(ArmletEnv& env, const std::string& name, std::vector<uint8_t>& bytes, int& files,
            int& sortz) {
  env.statusFiles = 0;
  env.statusSortz = 0;
  bool ok = false;
  PakFile* file = PakOpen(name.c_str(), "rb");
  if (file != nullptr) {
    bytes.resize(file->size);
    ok = PakRead(bytes.data(), 1, static_cast<int32_t>(file->size), file) ==
             static_cast<int32_t>(file->size) &&
         PakClose(file) == 0;
  }
  files = env.statusFiles;
  sortz = env.statusSortz;
  return ok && files == 0 && sortz == 0;
}

// The same on a fresh armlet with the archive.
bool ReadEntry(const std::vector<uint8_t>& archive, const std::string& name,
               std::vector<uint8_t>& bytes, int& files, int& sortz) {
  ArmletSandbox sandbox;
  sandbox.Start(archive, kArmletHeapSize);
  sandbox.LendWorkBlock(kPakLentWorkBlock);
  return ReadIn(sandbox.Env(), name, bytes, files, sortz);
}

// Structure flip: every name the archive held and every name the flipped
// one lists, read one after another on one armlet as a demo reads them.
void SweepStructure(const std::vector<uint8_t>& archive, const Original& original,
                    const std::vector<size_t>& structure, const std::vector<uint64_t>& flips,
                    Tally& tally) {
  std::vector<uint8_t> image = archive;
  for (const uint64_t flip : flips) {
    const size_t at = structure[flip / 8];
    const uint8_t mask = static_cast<uint8_t>(1u << (flip % 8));
    image[at] ^= mask;
    std::vector<std::string> names = original.names;
    std::set<std::string> seen;
    for (const std::string& n : names) seen.insert(Folded(n));
    for (const PakEntryInfo& e : PakList(image).entries)
      if (seen.insert(Folded(e.Path())).second) names.push_back(e.Path());
    ArmletSandbox sandbox;
    sandbox.Start(image, kArmletHeapSize);
    sandbox.LendWorkBlock(kPakLentWorkBlock);
    bool allOriginal = true;
    std::string wrong;
    for (const std::string& name : names) {
      std::vector<uint8_t> bytes;
      int files = 0, sortz = 0;
      if (!ReadIn(sandbox.Env(), name, bytes, files, sortz)) {
        ++tally.refused[{files, sortz}];
        allOriginal = false;
        continue;
      }
      const auto want = original.byFolded.find(Folded(name));
      if (want == original.byFolded.end()) {
        wrong += " " + name + " (not in the archive) opens";
      } else if (bytes != want->second) {
        wrong += " " + name + " gives other bytes";
      }
    }
    image[at] ^= mask;
    ++tally.tried;
    if (!wrong.empty()) {
      ++tally.wrong;
      tally.wrongFlips.push_back("structure flip " + std::to_string(flip) + ": byte " +
                                 std::to_string(at) + " bit " + std::to_string(flip % 8) + ":" +
                                 wrong);
    } else if (allOriginal) {
      ++tally.original;
    }
  }
}

void Sweep(const std::vector<uint8_t>& archive, const PakListing& listing,
           const std::vector<Stream>& streams, const std::vector<std::vector<uint8_t>>& originals,
           const std::vector<uint64_t>& flips, Tally& tally) {
  std::vector<uint8_t> image = archive;
  for (const uint64_t flip : flips) {
    auto s = std::upper_bound(streams.begin(), streams.end(), flip,
                              [](uint64_t f, const Stream& x) { return f < x.firstBit; });
    --s;
    const uint64_t bit = flip - s->firstBit;
    const size_t at = s->bodyAt + bit / 8;
    const uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
    image[at] ^= mask;
    const PakEntryInfo& e = listing.entries[s->entry];
    std::vector<uint8_t> bytes;
    int files = 0, sortz = 0;
    const bool ok = ReadEntry(image, e.Path(), bytes, files, sortz);
    image[at] ^= mask;
    ++tally.tried;
    if (!ok) {
      ++tally.refused[{files, sortz}];
    } else if (bytes == originals[s->entry]) {
      ++tally.original;
    } else {
      ++tally.wrong;
      size_t differ = 0;
      const std::vector<uint8_t>& want = originals[s->entry];
      for (size_t i = 0; i < std::max(bytes.size(), want.size()); ++i)
        differ += i >= bytes.size() || i >= want.size() || bytes[i] != want[i];
      tally.wrongFlips.push_back("flip " + std::to_string(flip) + ": " + e.Path() + " stream bit " +
                                 std::to_string(bit) + ", " + std::to_string(differ) +
                                 " bytes wrong");
    }
  }
}

// A tally through a pipe: counts, then the wrong flips one a line.
void WriteTally(FILE* out, const Tally& t) {
  std::fprintf(out, "%llu %llu %llu %zu\n", (unsigned long long)t.tried,
               (unsigned long long)t.original, (unsigned long long)t.wrong, t.refused.size());
  for (const auto& [k, n] : t.refused) std::fprintf(out, "%d %d %llu\n", k.first, k.second, (unsigned long long)n);
  for (const std::string& w : t.wrongFlips) std::fprintf(out, "%s\n", w.c_str());
}

bool ReadTally(FILE* in, Tally& total) {
  unsigned long long tried, original, wrong;
  size_t kinds;
  if (std::fscanf(in, "%llu %llu %llu %zu\n", &tried, &original, &wrong, &kinds) != 4) return false;
  total.tried += tried;
  total.original += original;
  total.wrong += wrong;
  for (size_t i = 0; i < kinds; ++i) {
    int files, sortz;
    unsigned long long n;
    if (std::fscanf(in, "%d %d %llu\n", &files, &sortz, &n) != 3) return false;
    total.refused[{files, sortz}] += n;
  }
  char line[512];
  for (unsigned long long i = 0; i < wrong; ++i) {
    if (!std::fgets(line, sizeof line, in)) return false;
    line[std::strcspn(line, "\n")] = 0;
    total.wrongFlips.push_back(line);
  }
  return true;
}


void Print(const char* what, const Tally& t) {
  std::printf("  %s: %llu flips tried\n", what, (unsigned long long)t.tried);
  std::printf("    every file its own bytes  %llu\n", (unsigned long long)t.original);
  for (const auto& [k, n] : t.refused)
    std::printf("    refused opens             %llu  files %d \"%s\", sortz %d \"%s\"\n",
                (unsigned long long)n, k.first, formats::FilesStatusText(uint8_t(k.first)), k.second,
                formats::SortzStatusText(uint8_t(k.second)));
  std::printf("    wrong but success         %llu\n", (unsigned long long)t.wrong);
  for (const std::string& w : t.wrongFlips) std::printf("      %s\n", w.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string path = argv[1];
  uint64_t every = 1, start = 0, heads = 0, structureEvery = 1;
  int jobs = 1;
  std::set<uint64_t> extra;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* v = argv[++i];
    if (a == "--every") every = std::strtoull(v, nullptr, 10);
    else if (a == "--start") start = std::strtoull(v, nullptr, 10);
    else if (a == "--jobs") jobs = std::atoi(v);
    else if (a == "--heads") heads = std::strtoull(v, nullptr, 10);
    else if (a == "--structure-every") structureEvery = std::strtoull(v, nullptr, 10);
    else if (a == "--bits") {
      for (const char* p = v; *p;) {
        char* end;
        extra.insert(std::strtoull(p, &end, 10));
        p = *end == ',' ? end + 1 : end;
        if (end == p && *p) return Usage();
      }
    } else {
      return Usage();
    }
  }
  if (every == 0 || jobs < 1) return Usage();

  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> archive{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) {
    std::fprintf(stderr, "flip_sweep: cannot read %s\n", path.c_str());
    return 1;
  }
  const PakListing listing = PakList(archive);
  if (!listing.error.empty()) {
    std::fprintf(stderr, "flip_sweep: %s: %s\n", path.c_str(), listing.error.c_str());
    return 1;
  }

  // The streams, the bytes outside them, and every file's bytes as the
  // unflipped archive gives them.
  std::vector<Stream> streams;
  std::vector<std::vector<uint8_t>> originals(listing.entries.size());
  Original original;
  std::vector<bool> inStream(archive.size(), false);
  uint64_t bits = 0;
  size_t at = 12;
  for (const std::string& d : listing.directories) at += 1 + d.size();
  for (size_t k = 0; k < listing.entries.size(); ++k) {
    const PakEntryInfo& e = listing.entries[k];
    at += 9 + e.name.size();
    for (const PakChunkInfo& c : e.chunks) {
      if (c.tag == 0x5A || c.tag == 0xAA) {
        streams.push_back({k, at + 5, c.bodyLength, bits});
        bits += uint64_t(c.bodyLength) * 8;
        std::fill(inStream.begin() + long(at + 5), inStream.begin() + long(at + 5 + c.bodyLength),
                  true);
      }
      at += 5 + c.bodyLength;
    }
    int files, sortz;
    if (!ReadEntry(archive, e.Path(), originals[k], files, sortz)) {
      std::fprintf(stderr, "flip_sweep: %s does not read unflipped (files %d, sortz %d)\n",
                   e.Path().c_str(), files, sortz);
      return 1;
    }
    original.names.push_back(e.Path());
    original.byFolded[Folded(e.Path())] = originals[k];
  }
  std::vector<size_t> structure;
  for (size_t i = 0; i < archive.size(); ++i)
    if (!inStream[i]) structure.push_back(i);

  std::vector<uint64_t> flips;
  for (uint64_t f = start; f < bits; f += every) flips.push_back(f);
  for (const Stream& st : streams)
    for (uint64_t b = 0; b < std::min<uint64_t>(heads, st.length) * 8; ++b) extra.insert(st.firstBit + b);
  for (const uint64_t f : extra)
    if (f < bits && (f < start || (f - start) % every != 0)) flips.push_back(f);
  std::vector<uint64_t> structureFlips;
  for (uint64_t f = 0; structureEvery != 0 && f < structure.size() * 8; f += structureEvery)
    structureFlips.push_back(f);

  Tally streamTotal, structureTotal;
  std::vector<std::pair<pid_t, FILE*>> workers;
  for (int j = 0; j < jobs; ++j) {
    std::vector<uint64_t> mine, mineStructure;
    for (size_t i = j; i < flips.size(); i += jobs) mine.push_back(flips[i]);
    for (size_t i = j; i < structureFlips.size(); i += jobs) mineStructure.push_back(structureFlips[i]);
    int fds[2];
    if (pipe(fds) != 0) return 1;
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      Tally t, u;
      Sweep(archive, listing, streams, originals, mine, t);
      SweepStructure(archive, original, structure, mineStructure, u);
      FILE* out = fdopen(fds[1], "w");
      WriteTally(out, t);
      WriteTally(out, u);
      _exit(std::fclose(out) == 0 ? 0 : 1);
    }
    close(fds[1]);
    workers.push_back({pid, fdopen(fds[0], "r")});
  }
  bool workersOk = true;
  for (auto& [pid, pipeIn] : workers) {
    workersOk = ReadTally(pipeIn, streamTotal) && ReadTally(pipeIn, structureTotal) && workersOk;
    std::fclose(pipeIn);
    int status = 0;
    waitpid(pid, &status, 0);
    workersOk = workersOk && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  if (!workersOk) {
    std::fprintf(stderr, "flip_sweep: a worker failed\n");
    return 1;
  }

  std::printf("%s: %zu compressed streams, %llu bits; %zu bytes besides, %zu bits\n",
              path.c_str(), streams.size(), (unsigned long long)bits, structure.size(),
              structure.size() * 8);
  Print("stream flips", streamTotal);
  Print("structure flips (names, header, manifest, chunk heads)", structureTotal);
  const bool allTried = streamTotal.tried == flips.size() &&
                        structureTotal.tried == structureFlips.size() &&
                        streamTotal.tried + structureTotal.tried != 0;
  return streamTotal.wrong == 0 && structureTotal.wrong == 0 && allTried ? 0 : 1;
}
