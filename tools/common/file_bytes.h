// Reading a whole file into memory, for the tools and the benchmarks (files
// are written through platform/output_file.h). Host code: the full standard
// library.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The bytes of the regular file at path. false + "cannot open PATH" or
// "cannot read PATH" when it is missing, not a regular file or unreadable.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
