// The raw image's integer division helpers, built here under other names
// (RawUidiv for __aeabi_uidiv and so on) so that they run beside the
// compiler's own division, and checked against it over edge values (0, 1,
// -1, the extremes, powers of two and their neighbours) and pseudo-random
// pairs. On 32-bit ARM the 64-bit helpers are also called as the compiler
// calls them, with their results read from r0..r3.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

extern "C" {
uint32_t RawUidiv(uint32_t n, uint32_t d);
int32_t RawIdiv(int32_t n, int32_t d);
uint64_t RawUidivmod(uint32_t n, uint32_t d);
uint64_t RawIdivmod(int32_t n, int32_t d);
uint64_t RawDivide64(uint64_t n, uint64_t d, uint64_t* remainder);
int64_t RawDivideSigned64(int64_t n, int64_t d, int64_t* remainder);
}

namespace {

struct Division64 {
  uint64_t quotient, remainder;
};

#if defined(__arm__)
// A call of RawUldivmod or RawLdivmod with the ABI's registers: n in r0:r1,
// d in r2:r3; quotient back in r0:r1, remainder in r2:r3.
template <bool kSigned>
Division64 CallDivmod64(uint64_t n, uint64_t d) {
  register uint32_t r0 asm("r0") = static_cast<uint32_t>(n);
  register uint32_t r1 asm("r1") = static_cast<uint32_t>(n >> 32);
  register uint32_t r2 asm("r2") = static_cast<uint32_t>(d);
  register uint32_t r3 asm("r3") = static_cast<uint32_t>(d >> 32);
  if (kSigned) {
    asm volatile("bl RawLdivmod" : "+r"(r0), "+r"(r1), "+r"(r2), "+r"(r3) : : "r12", "lr", "cc", "memory");
  } else {
    asm volatile("bl RawUldivmod" : "+r"(r0), "+r"(r1), "+r"(r2), "+r"(r3) : : "r12", "lr", "cc", "memory");
  }
  return {uint64_t{r1} << 32 | r0, uint64_t{r3} << 32 | r2};
}
#endif

uint32_t Next(uint64_t& state) {
  state = state * 6364136223846793005u + 1442695040888963407u;
  return static_cast<uint32_t>(state >> 32);
}

std::vector<uint32_t> Values32() {
  std::vector<uint32_t> v = {0, 1, 2, 3, 5, 7, 10, 100, 0x55555555u, 0xAAAAAAAAu, 0x7FFFFFFFu,
                             0x80000000u, 0x80000001u, 0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFF9u};
  for (int k = 0; k < 32; ++k) {
    const uint32_t p = 1u << k;
    v.insert(v.end(), {p, p - 1, p + 1, 0u - p});
  }
  uint64_t state = 23;
  for (int i = 0; i < 64; ++i) v.push_back(Next(state) >> (Next(state) % 32));
  return v;
}

std::vector<uint64_t> Values64() {
  std::vector<uint64_t> v;
  for (uint32_t x : {0u, 1u, 2u, 3u, 7u, 10u, 0x55555555u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    v.insert(v.end(), {x, uint64_t{x} << 32, uint64_t{x} << 32 | 0x9E3779B9u, 0u - uint64_t{x}});
  }
  for (int k = 0; k < 64; ++k) {
    const uint64_t p = uint64_t{1} << k;
    v.insert(v.end(), {p, p - 1, p + 1});
  }
  uint64_t state = 64;
  for (int i = 0; i < 64; ++i) {
    const uint64_t x = uint64_t{Next(state)} << 32 | Next(state);
    v.push_back(x >> (Next(state) % 64));
  }
  return v;
}

TEST(RawDivide, ThirtyTwoBitsMatchTheCompiler) {
  const std::vector<uint32_t> values = Values32();
  int compared = 0;
  for (uint32_t n : values) {
    for (uint32_t d : values) {
      if (d == 0) continue;
      ASSERT_EQ(RawUidiv(n, d), n / d) << n << " / " << d;
      ASSERT_EQ(RawUidivmod(n, d), uint64_t{n % d} << 32 | (n / d)) << n << " / " << d;
      const int32_t sn = static_cast<int32_t>(n), sd = static_cast<int32_t>(d);
      if (sn == INT32_MIN && sd == -1) continue;  // overflows in C; below
      ASSERT_EQ(RawIdiv(sn, sd), sn / sd) << sn << " / " << sd;
      const uint64_t pair = RawIdivmod(sn, sd);
      ASSERT_EQ(static_cast<int32_t>(pair), sn / sd) << sn << " / " << sd;
      ASSERT_EQ(static_cast<int32_t>(pair >> 32), sn % sd) << sn << " % " << sd;
      ++compared;
    }
  }
  EXPECT_GT(compared, 40000);
}

TEST(RawDivide, SixtyFourBitsMatchTheCompiler) {
  const std::vector<uint64_t> values = Values64();
  int compared = 0;
  for (uint64_t n : values) {
    for (uint64_t d : values) {
      if (d == 0) continue;
      uint64_t r = 0;
      ASSERT_EQ(RawDivide64(n, d, &r), n / d) << n << " / " << d;
      ASSERT_EQ(r, n % d) << n << " % " << d;
      const int64_t sn = static_cast<int64_t>(n), sd = static_cast<int64_t>(d);
#if defined(__arm__)
      const Division64 u = CallDivmod64<false>(n, d);
      ASSERT_EQ(u.quotient, n / d) << n << " / " << d;
      ASSERT_EQ(u.remainder, n % d) << n << " % " << d;
#endif
      if (sn == INT64_MIN && sd == -1) continue;
      int64_t sr = 0;
      ASSERT_EQ(RawDivideSigned64(sn, sd, &sr), sn / sd) << sn << " / " << sd;
      ASSERT_EQ(sr, sn % sd) << sn << " % " << sd;
#if defined(__arm__)
      const Division64 s = CallDivmod64<true>(n, d);
      ASSERT_EQ(static_cast<int64_t>(s.quotient), sn / sd) << sn << " / " << sd;
      ASSERT_EQ(static_cast<int64_t>(s.remainder), sn % sd) << sn << " % " << sd;
#endif
      ++compared;
    }
  }
  EXPECT_GT(compared, 80000);
}

// What C leaves undefined: the most negative value divided by -1 wraps, and
// a zero divisor gives the saturated quotient and the numerator back.
TEST(RawDivide, OverflowAndZeroDivisor) {
  EXPECT_EQ(RawIdiv(INT32_MIN, -1), INT32_MIN);
  EXPECT_EQ(RawIdivmod(INT32_MIN, -1), uint64_t{0x80000000u});
  int64_t sr = 1;
  EXPECT_EQ(RawDivideSigned64(INT64_MIN, -1, &sr), INT64_MIN);
  EXPECT_EQ(sr, 0);

  const struct {
    int32_t n;
    uint32_t unsignedQuotient;
    int32_t signedQuotient;
  } zero[] = {{0, 0, 0}, {1, UINT32_MAX, INT32_MAX}, {-1, UINT32_MAX, INT32_MIN},
              {INT32_MIN, UINT32_MAX, INT32_MIN}, {INT32_MAX, UINT32_MAX, INT32_MAX}};
  for (const auto& z : zero) {
    const uint32_t un = static_cast<uint32_t>(z.n);
    EXPECT_EQ(RawUidiv(un, 0), z.unsignedQuotient) << z.n;
    EXPECT_EQ(RawUidivmod(un, 0), uint64_t{un} << 32 | z.unsignedQuotient) << z.n;
    EXPECT_EQ(RawIdiv(z.n, 0), z.signedQuotient) << z.n;
    EXPECT_EQ(RawIdivmod(z.n, 0), uint64_t{un} << 32 | static_cast<uint32_t>(z.signedQuotient)) << z.n;
    uint64_t r = 0;
    EXPECT_EQ(RawDivide64(un, 0, &r), z.n == 0 ? 0 : UINT64_MAX) << z.n;
    EXPECT_EQ(r, un);
    EXPECT_EQ(RawDivideSigned64(z.n, 0, &sr), z.n == 0 ? 0 : z.n > 0 ? INT64_MAX : INT64_MIN) << z.n;
    EXPECT_EQ(sr, z.n);
  }
#if defined(__arm__)
  const Division64 u = CallDivmod64<false>(5, 0);
  EXPECT_EQ(u.quotient, UINT64_MAX);
  EXPECT_EQ(u.remainder, 5u);
  const Division64 s = CallDivmod64<true>(static_cast<uint64_t>(int64_t{-5}), 0);
  EXPECT_EQ(static_cast<int64_t>(s.quotient), INT64_MIN);
  EXPECT_EQ(static_cast<int64_t>(s.remainder), -5);
#endif
}

}  // namespace
