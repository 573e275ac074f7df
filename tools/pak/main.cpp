// pak: builds, lists, prints and checks pak archives.
//   pak build [--store | --compress | --auto] SRC_DIR OUT.pak
//   pak list FILE.pak
//   pak cat [--heap BYTES] FILE.pak NAME
//   pak verify [--heap BYTES] FILE.pak
// cat and verify read through the armlet's reader on a heap of the device's
// size unless --heap asks for another.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "formats/status_text.h"
#include "platform/files/output_file.h"
#include "runtime/armlet_env.h"
#include "tools/lib/command_line/arguments.h"
#include "tools/lib/files/file_bytes.h"
#include "tools/lib/pak/pak_armlet.h"
#include "tools/lib/pak/pak_writer.h"

using namespace tessalo;

namespace fs = std::filesystem;

namespace {

// A name or message from an archive, fit for a terminal: bytes outside
// printable ASCII, and the backslash that introduces the escape, as \xNN.
// A damaged archive can hold any bytes where a name should be.
std::string Printable(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += c;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", b);
      out += escaped;
    }
  }
  return out;
}

int Usage() {
  std::cerr << "usage: pak build [--store | --compress | --auto] SRC_DIR OUT.pak\n"
               "       pak list FILE.pak\n"
               "       pak cat [--heap BYTES] FILE.pak NAME\n"
               "       pak verify [--heap BYTES] FILE.pak\n";
  return 2;
}

bool LoadArchive(const std::string& path, std::vector<uint8_t>& bytes) {
  std::string error;
  if (!ReadFileBytes(path, bytes, error)) {
    std::cerr << "pak: " << error << "\n";
    return false;
  }
  return true;
}

int Build(int argc, char** argv) {
  PakMode mode = PakMode::kAuto;
  std::vector<std::string> args;
  Arguments arguments(argc, argv, 2);
  while (arguments.More()) {
    if (arguments.Is("--store")) mode = PakMode::kStore;
    else if (arguments.Is("--compress")) mode = PakMode::kCompress;
    else if (arguments.Is("--auto")) mode = PakMode::kAuto;
    else if (arguments.AtOption()) return Usage();
    else args.push_back(arguments.Take());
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
    std::string error;
    if (mode == PakMode::kStore) {
      // Stored files pass through the archive in blocks, never held whole.
      in.sourcePath = f.string();
      in.sourceSize = fs::file_size(f, ec);
      if (ec) {
        std::cerr << "pak: cannot read " << f.string() << ": " << ec.message() << "\n";
        return 1;
      }
    } else if (!ReadFileBytes(f.string(), in.bytes, error)) {
      std::cerr << "pak: " << error << "\n";
      return 1;
    }
    inputs.push_back(std::move(in));
  }
  platform::OutputFile out;
  if (!out.Open(args[1])) {
    std::cerr << "pak: " << out.error() << "\n";
    return 1;
  }
  std::vector<std::string> warnings;
  const std::string error =
      PakWrite(inputs, mode, [&](const uint8_t* bytes, size_t n) { return out.Write(bytes, n); },
               warnings);
  for (const std::string& w : warnings) std::cerr << "pak: warning: " << w << "\n";
  if (!error.empty()) {
    out.Abandon();
    std::cerr << "pak: " << (out.error().empty() ? error : out.error()) << "\n";
    return 1;
  }
  if (!out.Commit()) {
    std::cerr << "pak: " << out.error() << "\n";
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
    std::printf("%-40s %10u %-8s %10llu\n", Printable(e.Path()).c_str(), e.size, kinds.c_str(),
                static_cast<unsigned long long>(stored));
  }
  if (listing.hasManifest)
    std::printf("manifest: CRC-32 of %zu files\n", listing.manifest.size());
  std::printf("work block %u\n", listing.workBlock);
  if (!listing.error.empty()) {
    std::cerr << "pak: " << path << ": " << Printable(listing.error) << "\n";
    return 1;
  }
  return 0;
}

void PrintFailure(const std::string& name, const PakArmletRead& r) {
  if (!r.heapMade) {
    std::cerr << "pak: " << Printable(name) << ": no memory for a heap of " << r.heapBytes
              << " bytes (--heap BYTES for a smaller one)\n";
    return;
  }
  std::cerr << "pak: " << Printable(name) << ": cannot read\n"
            << "Files  : \t" << formats::FilesStatusText(r.statusFiles) << "\n"
            << "Sortz  : \t" << formats::SortzStatusText(r.statusSortz) << "\n";
  if (r.heapNeeded != 0) {
    std::cerr << "pak: " << Printable(name) << " needs a heap of about " << r.heapNeeded
              << " bytes; this one has " << r.heapBytes << " (--heap BYTES for a larger one)\n";
  }
}

// --heap BYTES among the arguments from argv[2] on; the rest in order.
bool HeapOption(int argc, char** argv, int32_t& heap, std::vector<std::string>& rest) {
  heap = kArmletHeapSize;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a != "--heap") {
      rest.push_back(a);
      continue;
    }
    if (i + 1 >= argc) return false;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(argv[++i], &end, 10);
    if (end == argv[i] || *end != 0 || v < 4096 || v > kPakLargestHeap) {
      std::cerr << "pak: --heap takes 4096 to " << kPakLargestHeap << " bytes\n";
      return false;
    }
    heap = static_cast<int32_t>(v);
  }
  return true;
}

int Cat(const std::string& path, const std::string& name, int32_t heap) {
  std::vector<uint8_t> archive;
  if (!LoadArchive(path, archive)) return 1;
  const PakArmletRead r = PakReadThroughArmlet(archive, name, heap);
  if (!r.ok) {
    PrintFailure(name, r);
    return 1;
  }
  if (!r.bytes.empty()) std::fwrite(r.bytes.data(), 1, r.bytes.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int Verify(const std::string& path, int32_t heap) {
  std::vector<uint8_t> archive;
  if (!LoadArchive(path, archive)) return 1;
  const PakListing listing = PakList(archive);
  if (!listing.error.empty()) {
    std::cerr << "pak: " << path << ": " << Printable(listing.error) << "\n";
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
    const PakArmletRead r = PakReadThroughArmlet(archive, e.Path(), heap);
    if (!r.ok || r.bytes.size() != e.size) {
      PrintFailure(e.Path(), r);
      return 1;
    }
  }
  std::printf("%zu files ok%s\n", listing.entries.size(),
              listing.hasManifest ? ", every one as its manifest CRC-32 says" : "");
  return 0;
}

}  // namespace

int Run(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "build") return Build(argc, argv);
  if (command == "list" && argc == 3) return List(argv[2]);
  if (command == "cat" || command == "verify") {
    int32_t heap = 0;
    std::vector<std::string> rest;
    if (!HeapOption(argc, argv, heap, rest)) return Usage();
    if (command == "cat" && rest.size() == 2) return Cat(rest[0], rest[1], heap);
    if (command == "verify" && rest.size() == 1) return Verify(rest[0], heap);
  }
  return Usage();
}

int main(int argc, char** argv) {
  // Whatever an archive or its files make the tool hold, running out of
  // memory is said and is exit status 1, never an abort.
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "pak: out of memory\n";
    return 1;
  }
}
