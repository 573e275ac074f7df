// The fuzz harnesses, compiled into the regression tests under names of
// their own. Each aborts on a failed check, as under the fuzzer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
int FuzzHarness_sortz(const uint8_t* data, size_t size);
int FuzzHarness_pak(const uint8_t* data, size_t size);
int FuzzHarness_tga(const uint8_t* data, size_t size);
int FuzzHarness_mesh(const uint8_t* data, size_t size);
int FuzzHarness_roundtrip(const uint8_t* data, size_t size);
int FuzzHarness_settings(const uint8_t* data, size_t size);
int FuzzHarness_registry(const uint8_t* data, size_t size);
int FuzzHarness_script(const uint8_t* data, size_t size);
}

namespace regress {

using Harness = int (*)(const uint8_t*, size_t);

inline void Run(Harness h, const std::vector<uint8_t>& input) { h(input.data(), input.size()); }
inline void Run(Harness h, const std::string& input) {
  h(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

}  // namespace regress
