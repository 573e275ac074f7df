// Every single-bit flip of the compressed streams of an archive, read back
// through the armlet's own archive reader and decoder (as a demo slot reads
// its files): each flipped stream must give its file's original bytes or be
// refused with a status code. A flip whose file opens with different bytes
// is data reported as right that is wrong, and fails the sweep.
//
//   flip_sweep ARCHIVE [--every N] [--start K] [--heads H] [--jobs J] [--bits B,B,...]
//
// The flips are numbered over the bits of all compressed chunk bodies in
// archive order, each body's bytes least significant bit first. --every N
// tries every N-th flip from K (default: all of them); --heads H tries
// besides every bit of the first H bytes of each stream (its header, where
// the lengths and the transform's primary index are); --bits tries the
// listed ones besides. J worker processes share the work (the armlet's state
// is one per process).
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

#include "host/status_text.h"
#include "resources/pak.h"
#include "tools/pak/pak_armlet.h"
#include "tools/pak/pak_writer.h"
#include "tools/sandbox/armlet_sandbox.h"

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
  uint64_t original = 0;
  uint64_t wrong = 0;
  std::map<std::pair<int, int>, uint64_t> refused;  // (files, sortz) status -> count
  std::vector<std::string> wrongFlips;
};

int Usage() {
  std::fprintf(stderr,
               "usage: flip_sweep ARCHIVE [--every N] [--start K] [--heads H] [--jobs J] "
               "[--bits B,B,...]\n");
  return 2;
}

// The file's bytes as the armlet reads them, or false with the status.
bool ReadEntry(const std::vector<uint8_t>& archive, const std::string& name,
               std::vector<uint8_t>& bytes, int& files, int& sortz) {
  ArmletSandbox sandbox;
  sandbox.Start(archive, kArmletHeapSize);
  sandbox.LendWorkBlock(kPakLentWorkBlock);
  ArmletEnv& env = sandbox.Env();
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string path = argv[1];
  uint64_t every = 1, start = 0, heads = 0;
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

  // The streams, and every file's bytes as the unflipped archive gives them.
  std::vector<Stream> streams;
  std::vector<std::vector<uint8_t>> originals(listing.entries.size());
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
      }
      at += 5 + c.bodyLength;
    }
    int files, sortz;
    if (!ReadEntry(archive, e.Path(), originals[k], files, sortz)) {
      std::fprintf(stderr, "flip_sweep: %s does not read unflipped (files %d, sortz %d)\n",
                   e.Path().c_str(), files, sortz);
      return 1;
    }
  }
  std::vector<uint64_t> flips;
  for (uint64_t f = start; f < bits; f += every) flips.push_back(f);
  for (const Stream& st : streams)
    for (uint64_t b = 0; b < std::min<uint64_t>(heads, st.length) * 8; ++b) extra.insert(st.firstBit + b);
  for (const uint64_t f : extra)
    if (f < bits && (f < start || (f - start) % every != 0)) flips.push_back(f);

  Tally total;
  std::vector<std::pair<pid_t, FILE*>> workers;
  for (int j = 0; j < jobs; ++j) {
    std::vector<uint64_t> mine;
    for (size_t i = j; i < flips.size(); i += jobs) mine.push_back(flips[i]);
    int fds[2];
    if (pipe(fds) != 0) return 1;
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      Tally t;
      Sweep(archive, listing, streams, originals, mine, t);
      FILE* out = fdopen(fds[1], "w");
      WriteTally(out, t);
      std::fclose(out);
      _exit(0);
    }
    close(fds[1]);
    workers.push_back({pid, fdopen(fds[0], "r")});
  }
  bool workersOk = true;
  for (auto& [pid, pipeIn] : workers) {
    workersOk = ReadTally(pipeIn, total) && workersOk;
    std::fclose(pipeIn);
    int status = 0;
    waitpid(pid, &status, 0);
    workersOk = workersOk && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  if (!workersOk) {
    std::fprintf(stderr, "flip_sweep: a worker failed\n");
    return 1;
  }

  std::printf("%s: %zu compressed streams, %llu bits; %llu flips tried\n", path.c_str(),
              streams.size(), (unsigned long long)bits, (unsigned long long)total.tried);
  std::printf("  original bytes      %llu\n", (unsigned long long)total.original);
  for (const auto& [k, n] : total.refused)
    std::printf("  refused             %llu  files %d \"%s\", sortz %d \"%s\"\n",
                (unsigned long long)n, k.first, host::FilesStatusText(uint8_t(k.first)), k.second,
                host::SortzStatusText(uint8_t(k.second)));
  std::printf("  wrong but success   %llu\n", (unsigned long long)total.wrong);
  for (const std::string& w : total.wrongFlips) std::printf("    %s\n", w.c_str());
  return total.wrong == 0 && total.tried == flips.size() && total.tried != 0 ? 0 : 1;
}
