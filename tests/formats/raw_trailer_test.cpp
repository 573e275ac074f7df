// The trailer of "Armlet.raw": what armletimage writes is accepted, and a
// file that is not exactly that is refused with the matching reason.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/raw_trailer.h"

namespace {

using formats::CheckRawTrailer;
using formats::RawTrailerCheck;
using formats::WithRawTrailer;

std::vector<uint8_t> Code(size_t n) {
  std::vector<uint8_t> b(n);
  uint32_t x = 0x12345678u;
  for (uint8_t& v : b) v = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  return b;
}

RawTrailerCheck Check(const std::vector<uint8_t>& file, uint32_t* codeLength = nullptr,
                      uint32_t* machine = nullptr) {
  uint32_t length = 0xFFFFFFFFu, processor = 0xFFFFFFFFu;
  const RawTrailerCheck c = CheckRawTrailer(file.data(), file.size(), length, processor);
  if (codeLength != nullptr) *codeLength = length;
  if (machine != nullptr) *machine = processor;
  return c;
}

TEST(RawTrailer, LayoutAndChecksum) {
  const std::vector<uint8_t> check = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(formats::Crc32(check.data(), check.size()), 0xCBF43926u) << "the usual CRC-32";
  EXPECT_EQ(formats::Crc32(nullptr, 0), 0u);

  const std::vector<uint8_t> code = Code(40);
  const std::vector<uint8_t> file = WithRawTrailer(code);
  ASSERT_EQ(file.size(), code.size() + formats::kRawTrailerBytes);
  EXPECT_EQ(std::memcmp(file.data(), code.data(), code.size()), 0) << "the code comes first, unchanged";
  const uint8_t* t = file.data() + code.size();
  EXPECT_EQ(t[0] | t[1] << 8 | t[2] << 16 | uint32_t{t[3]} << 24, 40u);
  const uint32_t crc = formats::Crc32(t + 8, 4, formats::Crc32(code.data(), code.size()));
  EXPECT_EQ(t[4] | t[5] << 8 | t[6] << 16 | uint32_t{t[7]} << 24, crc);
  EXPECT_EQ(t[8] | t[9] << 8 | t[10] << 16 | uint32_t{t[11]} << 24, formats::kHostMachine);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(t + 12), 4), "TRW2");

  uint32_t length = 0, machine = 0;
  EXPECT_EQ(Check(file, &length, &machine), RawTrailerCheck::kWhole);
  EXPECT_EQ(length, 40u);
  EXPECT_EQ(machine, formats::kHostMachine);
  // The processor is recorded as given, for the host to refuse a foreign one.
  EXPECT_EQ(Check(WithRawTrailer(code, formats::kMachineArm), &length, &machine),
            RawTrailerCheck::kWhole);
  EXPECT_EQ(machine, formats::kMachineArm);
  EXPECT_EQ(formats::MachineName(formats::kMachineArm), "32-bit ARM");
  EXPECT_EQ(formats::MachineName(formats::kMachineX86_64), "x86-64");
  EXPECT_EQ(formats::MachineName(8), "processor 8");
}

TEST(RawTrailer, RefusesEveryOtherFile) {
  const std::vector<uint8_t> whole = WithRawTrailer(Code(64));
  auto edited = [&](auto edit) {
    std::vector<uint8_t> f = whole;
    edit(f);
    return f;
  };
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    RawTrailerCheck expected;
  } cases[] = {
      {"empty", {}, RawTrailerCheck::kNoTrailer},
      {"shorter than a trailer", {'T', 'R', 'W', '2'}, RawTrailerCheck::kNoTrailer},
      {"the earlier 12-byte trailer (no processor, magic TRAW)",
       edited([](auto& f) {
         f.erase(f.end() - 8, f.end() - 4);
         std::memcpy(f.data() + f.size() - 4, "TRAW", 4);
       }),
       RawTrailerCheck::kNoTrailer},
      {"code alone", Code(64), RawTrailerCheck::kNoTrailer},
      {"zeros", std::vector<uint8_t>(76, 0), RawTrailerCheck::kNoTrailer},
      {"last word cut off", edited([](auto& f) { f.resize(f.size() - 4); }), RawTrailerCheck::kNoTrailer},
      {"a word more at the end", edited([](auto& f) { f.insert(f.end(), 4, 0); }), RawTrailerCheck::kNoTrailer},
      {"first word cut off", std::vector<uint8_t>(whole.begin() + 4, whole.end()),
       RawTrailerCheck::kWrongLength},
      {"a word more at the start", edited([](auto& f) { f.insert(f.begin(), 4, 0); }),
       RawTrailerCheck::kWrongLength},
      {"trailer without code", WithRawTrailer({}), RawTrailerCheck::kWrongLength},
      {"code of 4n + 2 bytes", WithRawTrailer(Code(62)), RawTrailerCheck::kWrongLength},
      {"code word zeroed", edited([](auto& f) { std::memset(f.data() + 8, 0, 4); }),
       RawTrailerCheck::kWrongChecksum},
      {"two code words swapped",
       edited([](auto& f) { std::swap_ranges(f.begin(), f.begin() + 4, f.begin() + 4); }),
       RawTrailerCheck::kWrongChecksum},
  };
  for (const auto& c : cases) {
    uint32_t length = 1;
    EXPECT_EQ(Check(c.file, &length), c.expected) << c.name;
    EXPECT_EQ(length, 0u) << c.name;
    EXPECT_STRNE(formats::RawTrailerCheckText(c.expected), "") << c.name;
  }
}

// Every single-bit change of a whole file, code or trailer, is noticed.
TEST(RawTrailer, EverySingleBitFlipIsRefused) {
  const std::vector<uint8_t> whole = WithRawTrailer(Code(96));
  int refused = 0;
  for (size_t bit = 0; bit < whole.size() * 8; ++bit) {
    std::vector<uint8_t> f = whole;
    f[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    refused += Check(f) != RawTrailerCheck::kWhole ? 1 : 0;
  }
  EXPECT_EQ(refused, static_cast<int>(whole.size() * 8));
}

}  // namespace
