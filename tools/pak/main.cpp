// pak: builds, lists, prints and checks pak archives.
//   pak build [--store | --compress | --auto] SRC_DIR OUT.pak
//   pak list FILE.pak
//   pak cat FILE.pak NAME
//   pak verify FILE.pak
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "host/status_text.h"
#include "tools/pak/pak_armlet.h"
#include "tools/pak/pak_writer.h"

namespace fs = std::filesystem;

namespace {

int Usage() {
  std::cerr << "usage: pak build [--store | --compress | --auto] SRC_DIR OUT.pak\n"
               "       pak list FILE.pak\n"
               "       pak cat FILE.pak NAME\n"
               "       pak verify FILE.pak\n";
  return 2;
}

bool ReadFile(const fs::path& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool LoadArchive(const std::string& path, std::vector<uint8_t>& bytes) {
  if (!ReadFile(path, bytes)) {
    std::cerr << "pak: cannot read " << path << "\n";
    return false;
  }
  return true;
}

int Build(int argc, char** argv) {
  PakMode mode = PakMode::kAuto;
  std::vector<std::string> args;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--store") mode = PakMode::kStore;
    else if (a == "--compress") mode = PakMode::kCompress;
    else if (a == "--auto") mode = PakMode::kAuto;
    else if (a.rfind("--", 0) == 0) return Usage();
    else args.push_back(a);
  }
  if (args.size() != 2) return Usage();
  const fs::path source = args[0];
  std::error_code ec;
  if (!fs::is_directory(source, ec)) {
    std::cerr << "pak: not a folder: " << source.string() << "\n";
    return 1;
  }
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(source, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file()) files.push_back(it->path());
  }
  if (ec) {
    std::cerr << "pak: cannot walk " << source.string() << ": " << ec.message() << "\n";
    return 1;
  }
  std::sort(files.begin(), files.end());
  std::vector<PakInput> inputs;
  for (const fs::path& f : files) {
    PakInput in;
    const fs::path relative = fs::relative(f, source);
    in.directory = relative.parent_path().generic_string();
    in.name = relative.filename().string();
    if (!ReadFile(f, in.bytes)) {
      std::cerr << "pak: cannot read " << f.string() << "\n";
      return 1;
    }
    inputs.push_back(std::move(in));
  }
  const PakBuildResult built = PakBuild(inputs, mode);
  if (!built.error.empty()) {
    std::cerr << "pak: " << built.error << "\n";
    return 1;
  }
  for (const std::string& w : built.warnings) std::cerr << "pak: warning: " << w << "\n";
  std::ofstream out(args[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(built.archive.data()),
            static_cast<std::streamsize>(built.archive.size()));
  if (!out.flush()) {
    std::cerr << "pak: cannot write " << args[1] << "\n";
    return 1;
  }
  return 0;
}

int List(const std::string& path) {
  std::vector<uint8_t> archive;
  if (!LoadArchive(path, archive)) return 1;
  const PakListing listing = PakList(archive);
  for (const PakEntryInfo& e : listing.entries) {
    std::string kinds(e.chunks.empty() ? 1 : e.chunks.size(), '-');
    uint64_t stored = 0;
    for (size_t i = 0; i < e.chunks.size(); ++i) {
      const uint8_t tag = e.chunks[i].tag;
      kinds[i] = (tag == 0x5A || tag == 0xAA) ? 'Z' : 'U';
      stored += e.chunks[i].bodyLength;
    }
    std::printf("%-40s %10u %-8s %10llu\n", e.Path().c_str(), e.size, kinds.c_str(),
                static_cast<unsigned long long>(stored));
  }
  std::printf("work block %u\n", listing.workBlock);
  if (!listing.error.empty()) {
    std::cerr << "pak: " << path << ": " << listing.error << "\n";
    return 1;
  }
  return 0;
}

void PrintFailure(const std::string& name, const PakArmletRead& r) {
  std::cerr << "pak: " << name << ": cannot read\n"
            << "Files  : \t" << host::FilesStatusText(r.statusFiles) << "\n"
            << "Sortz  : \t" << host::SortzStatusText(r.statusSortz) << "\n";
}

int Cat(const std::string& path, const std::string& name) {
  std::vector<uint8_t> archive;
  if (!LoadArchive(path, archive)) return 1;
  const PakArmletRead r = PakReadThroughArmlet(archive, name);
  if (!r.ok) {
    PrintFailure(name, r);
    return 1;
  }
  if (!r.bytes.empty()) std::fwrite(r.bytes.data(), 1, r.bytes.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int Verify(const std::string& path) {
  std::vector<uint8_t> archive;
  if (!LoadArchive(path, archive)) return 1;
  const PakListing listing = PakList(archive);
  if (!listing.error.empty()) {
    std::cerr << "pak: " << path << ": " << listing.error << "\n";
    return 1;
  }
  uint32_t needed = 0;
  for (const PakEntryInfo& e : listing.entries) {
    for (const PakChunkInfo& c : e.chunks) needed = std::max(needed, c.workArea);
  }
  if (listing.workBlock < needed || listing.workBlock > kPakLentWorkBlock) {
    std::cerr << "pak: " << path << ": work block word " << listing.workBlock
              << ", chunks need " << needed << " (at most " << kPakLentWorkBlock << ")\n";
    return 1;
  }
  for (const PakEntryInfo& e : listing.entries) {
    const PakArmletRead r = PakReadThroughArmlet(archive, e.Path());
    if (!r.ok || r.bytes.size() != e.size) {
      PrintFailure(e.Path(), r);
      return 1;
    }
  }
  std::printf("%zu files ok\n", listing.entries.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "build") return Build(argc, argv);
  if (command == "list" && argc == 3) return List(argv[2]);
  if (command == "cat" && argc == 4) return Cat(argv[2], argv[3]);
  if (command == "verify" && argc == 3) return Verify(argv[2]);
  return Usage();
}
