// Whole files read into memory (file_bytes.h). Host tool code: the standard
// library only.
#include "tools/lib/files/file_bytes.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>

namespace fs = std::filesystem;

std::string WhyNotAFile(const std::string& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) return "no such file";
  if (ec) return ec.message();
  if (status.type() == fs::file_type::directory) return "a folder, not a file";
  if (status.type() != fs::file_type::regular) return "not a regular file (a device, pipe or socket)";
  return "";
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  const std::string why = WhyNotAFile(path);
  if (!why.empty()) {
    error = "cannot open " + path + ": " + why;
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  // Sized once from the file's length (no doubling on the way), then read.
  std::error_code ec;
  const uintmax_t size = fs::file_size(path, ec);
  if (ec) {
    error = "cannot read " + path + ": " + ec.message();
    return false;
  }
  try {
    if (size > bytes.max_size()) throw std::bad_alloc();
    bytes.assign(static_cast<size_t>(size), 0);
  } catch (const std::bad_alloc&) {
    bytes.clear();
    error = path + ": " + std::to_string(size) + " bytes do not fit in memory";
    return false;
  }
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  bytes.resize(static_cast<size_t>(in.gcount()));  // a file that shrank while it was read
  return true;
}
