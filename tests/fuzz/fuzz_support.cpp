#include "tests/fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "resources/pak.h"
#include "resources/sortz.h"
#include "runtime/heap.h"
#include "tools/lib/files/image_files.h"
#include "tools/lib/pak/pak_writer.h"

using namespace tessalo;

namespace fuzz {

ArmletRuntime::ArmletRuntime(int32_t heapBytes) : heapBytes_(heapBytes) { Reset(); }

void ArmletRuntime::Reset() {
  if (!sandbox_.Start({}, heapBytes_, false)) Fail("HeapInit");
}

void ArmletRuntime::UseArchive(const uint8_t* data, size_t size) { sandbox_.UseArchive(data, size); }

void ArmletRuntime::LendWorkBlock(uint32_t bytes) {
  if (bytes == 0) {
    SortzClearWorkBlock();
    return;
  }
  sandbox_.LendWorkBlock(bytes);
  env().statusSortz = 0;
}

int32_t ArmletRuntime::InUse() const { return HeapStatistics().bytesInUse; }

bool ArmletRuntime::HeapSound() const { return HeapStatistics().corrupt == 0; }

std::vector<uint8_t> StoredArchive(
    const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
  std::vector<PakInput> inputs;
  for (const auto& f : files) {
    PakInput in;
    const size_t slash = f.first.rfind('/');
    if (slash != std::string::npos) {
      in.directory = f.first.substr(0, slash);
      in.name = f.first.substr(slash + 1);
    } else {
      in.name = f.first;
    }
    in.bytes = f.second;
    inputs.push_back(std::move(in));
  }
  PakBuildResult built = PakBuild(inputs, PakMode::kStore);
  if (!built.error.empty()) {
    std::fprintf(stderr, "StoredArchive: %s\n", built.error.c_str());
    Fail("StoredArchive");
  }
  return built.archive;
}

std::vector<uint8_t> PatternTga(int width, int height, uint8_t seed) {
  std::vector<uint8_t> rgb(size_t(width) * height * 3);
  uint32_t x = seed * 2654435761u + 1;
  for (uint8_t& c : rgb) {
    x = x * 1103515245u + 12345u;
    c = uint8_t(x >> 24);
  }
  return EncodeTga24(width, height, rgb);
}

namespace {
uint32_t Read32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
}  // namespace

ArchiveDirectory ReadDirectory(const uint8_t* data, size_t size, size_t limit) {
  ArchiveDirectory d;
  if (size < 16) return d;
  size_t at = 12;
  const uint32_t fileCount = Read32(data), dirCount = Read32(data + 4);
  for (uint32_t k = 0; k < dirCount; ++k) {
    if (at >= size || data[at] > size - at - 1) return d;
    d.dirs.emplace_back(reinterpret_cast<const char*>(data + at + 1), data[at]);
    at += 1 + data[at];
  }
  for (uint32_t k = 0; k < fileCount && d.entries.size() < limit; ++k) {
    if (size - at < 8 || data[at + 1] != (k & 0xFF)) return d;
    ArchiveEntry e;
    const uint8_t n = data[at];
    e.dir = uint32_t(data[at + 2]) | uint32_t(data[at + 3]) << 8;
    e.size = Read32(data + at + 4);
    if (size - at - 8 < size_t(n) + 1) return d;
    e.name.assign(reinterpret_cast<const char*>(data + at + 8), n);
    std::string shown = e.name;
    if (shown.find('\0') != std::string::npos) shown.resize(shown.find('\0'));
    if (e.dir == 0) {
      e.path = "/" + shown;
    } else if (e.dir <= d.dirs.size()) {
      e.path = d.dirs[e.dir - 1] + "/" + shown;
    } else {
      e.path = "nodir" + std::to_string(e.dir) + "/" + shown;
    }
    at += 9 + size_t(n);
    if (e.size != 0) {
      for (;;) {
        if (size - at < 5) return d;
        const uint8_t tag = data[at];
        const uint32_t length = Read32(data + at + 1);
        if (length > size - at - 5) return d;
        if (tag == 0x55 || tag == 0xA5) {
          if (e.stored) e.bytes.insert(e.bytes.end(), data + at + 5, data + at + 5 + length);
        } else if (tag == 0x5A || tag == 0xAA) {
          e.stored = false;
          e.bytes.clear();
        } else {
          return d;
        }
        at += 5 + size_t(length);
        if (tag == 0x5A || tag == 0x55) break;
      }
    }
    d.entries.push_back(std::move(e));
  }
  return d;
}

std::vector<std::string> ArchivePaths(const uint8_t* data, size_t size, size_t limit) {
  std::vector<std::string> paths;
  for (const ArchiveEntry& e : ReadDirectory(data, size, limit).entries) paths.push_back(e.path);
  return paths;
}

namespace {
char FoldChar(char c) {
  if (c == '\\') return '/';
  if (c >= 'a' && c <= 'z') return char(c - 'a' + 'A');
  return c;
}
bool FoldedEqual(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldChar(a[i]) != FoldChar(b[i])) return false;
  return true;
}
}  // namespace

const ArchiveEntry* ExpectedEntry(const ArchiveDirectory& d, const std::string& asked) {
  // The reader is given a C string.
  const std::string path = asked.substr(0, asked.find('\0'));
  const size_t cut = path.find_last_of("/\\");
  const std::string dirPart = cut == std::string::npos ? "" : path.substr(0, cut);
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  uint32_t wanted = 0;
  if (!dirPart.empty()) {
    for (size_t k = 0; k < d.dirs.size() && wanted == 0; ++k)
      if (FoldedEqual(d.dirs[k], dirPart)) wanted = uint32_t(k + 1);
    if (wanted == 0) return nullptr;
  }
  for (const ArchiveEntry& e : d.entries) {
    if (e.dir == wanted && FoldedEqual(e.name, name)) return &e;
  }
  return nullptr;
}

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

}  // namespace fuzz
