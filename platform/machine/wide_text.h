// UTF-16 device strings and the UTF-8 of the desktop side: conversions and
// the few string helpers the platform and the host need for them.
#pragma once
#include <cstddef>
#include <string>

namespace platform {

size_t WideLength(const char16_t* text);
std::u16string Utf8ToWide(const std::string& text);
std::string WideToUtf8(const char16_t* text);
inline std::string WideToUtf8(const std::u16string& text) { return WideToUtf8(text.c_str()); }

}  // namespace platform
