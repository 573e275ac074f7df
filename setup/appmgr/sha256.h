// SHA-256 (FIPS 180-4), for the file digests that setup.ini lists.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace appmgr {

// The digest of `size` bytes as 64 lowercase hexadecimal digits.
std::string Sha256Hex(const void* data, size_t size);

}  // namespace appmgr
