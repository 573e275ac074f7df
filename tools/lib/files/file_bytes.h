// Reading a whole file into memory, for the tools and the benchmarks (files
// are written through platform/files/output_file.h). Host code: the full standard
// library.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Why path cannot be read as a file: "" for a regular file, otherwise "no
// such file", "a folder, not a file", "not a regular file (a device, pipe
// or socket)" or the system's reason.
std::string WhyNotAFile(const std::string& path);

// The bytes of the regular file at path. false + "cannot open PATH: WHY"
// when it is missing, not a regular file or cannot be opened, "cannot read
// PATH: WHY" when reading fails, "PATH: N bytes do not fit in memory" when
// they do not.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
