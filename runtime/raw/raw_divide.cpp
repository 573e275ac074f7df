// Integer division for the raw armlet image on 32-bit ARM. The processor
// has no divide instruction, so the compiler turns every `/` and `%` into a
// call of one of the run-time ABI's helpers; the image links no run-time
// library, so they are defined here, in terms of shifts and subtractions:
//
//   __aeabi_uidiv(n, d)       n / d, unsigned 32-bit
//   __aeabi_idiv(n, d)        n / d, signed 32-bit (truncated toward zero)
//   __aeabi_uidivmod(n, d)    quotient in r0, remainder in r1
//   __aeabi_idivmod(n, d)     the same, signed (remainder has the sign of n)
//   __aeabi_uldivmod(n, d)    64-bit: quotient in r0:r1, remainder in r2:r3
//   __aeabi_ldivmod(n, d)     the same, signed
//
// A pair returned in r0 and r1 is a 64-bit value (quotient in the low
// word); the 64-bit pair in r0..r3 has no C form, so those two are short
// ARM routines around RawDivide64/RawDivideSigned64.
//
// Division by zero follows the ABI's advice for a divide-by-zero handler
// that returns: the quotient is 0 for 0 / 0, else the largest value of the
// result's sign (all ones unsigned; INT_MAX or INT_MIN signed); the
// remainder is the numerator. The armlet tests its divisors itself (its
// "division overflow" status), so this is only a defined end. INT_MIN / -1
// wraps to INT_MIN with remainder 0, as the two's complement result does.
//
// This file contains no division: the compiler would call these routines
// from themselves.
#include <cstdint>

extern "C" {
uint32_t __aeabi_uidiv(uint32_t n, uint32_t d);
int32_t __aeabi_idiv(int32_t n, int32_t d);
uint64_t __aeabi_uidivmod(uint32_t n, uint32_t d);
uint64_t __aeabi_idivmod(int32_t n, int32_t d);
uint64_t RawDivide64(uint64_t n, uint64_t d, uint64_t* remainder);
int64_t RawDivideSigned64(int64_t n, int64_t d, int64_t* remainder);
}

namespace {

// Restoring division of n >= d > 0, `shift` the position of the highest
// quotient bit that can be set (the difference of their leading zeros).
template <typename Unsigned>
Unsigned ShiftSubtract(Unsigned n, Unsigned d, int shift, Unsigned& remainder) {
  Unsigned divisor = d << shift;
  Unsigned quotient = 0;
  for (int i = 0; i <= shift; ++i) {
    quotient <<= 1;
    if (n >= divisor) {
      n -= divisor;
      quotient |= 1;
    }
    divisor >>= 1;
  }
  remainder = n;
  return quotient;
}

uint32_t Divide32(uint32_t n, uint32_t d, uint32_t& remainder) {
  if (d == 0) {
    remainder = n;
    return n == 0 ? 0 : UINT32_MAX;
  }
  if (n < d) {
    remainder = n;
    return 0;
  }
  return ShiftSubtract(n, d, __builtin_clz(d) - __builtin_clz(n), remainder);
}

uint64_t Divide64(uint64_t n, uint64_t d, uint64_t& remainder) {
  if (d == 0) {
    remainder = n;
    return n == 0 ? 0 : UINT64_MAX;
  }
  if (n < d) {
    remainder = n;
    return 0;
  }
  if ((n >> 32) == 0) {  // both fit 32 bits
    uint32_t r = 0;
    const uint32_t q = Divide32(static_cast<uint32_t>(n), static_cast<uint32_t>(d), r);
    remainder = r;
    return q;
  }
  return ShiftSubtract(n, d, __builtin_clzll(d) - __builtin_clzll(n), remainder);
}

// Magnitudes in unsigned arithmetic, so that INT_MIN needs no negation.
uint32_t Magnitude(int32_t v) { return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v); }
uint64_t Magnitude(int64_t v) { return v < 0 ? 0u - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

int32_t DivideSigned32(int32_t n, int32_t d, int32_t& remainder) {
  if (d == 0) {
    remainder = n;
    return n == 0 ? 0 : n > 0 ? INT32_MAX : INT32_MIN;
  }
  uint32_t r = 0;
  const uint32_t q = Divide32(Magnitude(n), Magnitude(d), r);
  remainder = static_cast<int32_t>(n < 0 ? 0u - r : r);
  return static_cast<int32_t>((n < 0) != (d < 0) ? 0u - q : q);
}

uint64_t Pair(uint32_t low, uint32_t high) { return uint64_t{high} << 32 | low; }

}  // namespace

extern "C" uint32_t __aeabi_uidiv(uint32_t n, uint32_t d) {
  uint32_t r = 0;
  return Divide32(n, d, r);
}

extern "C" int32_t __aeabi_idiv(int32_t n, int32_t d) {
  int32_t r = 0;
  return DivideSigned32(n, d, r);
}

extern "C" uint64_t __aeabi_uidivmod(uint32_t n, uint32_t d) {
  uint32_t r = 0;
  const uint32_t q = Divide32(n, d, r);
  return Pair(q, r);
}

extern "C" uint64_t __aeabi_idivmod(int32_t n, int32_t d) {
  int32_t r = 0;
  const int32_t q = DivideSigned32(n, d, r);
  return Pair(static_cast<uint32_t>(q), static_cast<uint32_t>(r));
}

extern "C" uint64_t RawDivide64(uint64_t n, uint64_t d, uint64_t* remainder) {
  return Divide64(n, d, *remainder);
}

extern "C" int64_t RawDivideSigned64(int64_t n, int64_t d, int64_t* remainder) {
  if (d == 0) {
    *remainder = n;
    return n == 0 ? 0 : n > 0 ? INT64_MAX : INT64_MIN;
  }
  uint64_t r = 0;
  const uint64_t q = Divide64(Magnitude(n), Magnitude(d), r);
  *remainder = static_cast<int64_t>(n < 0 ? 0u - r : r);
  return static_cast<int64_t>((n < 0) != (d < 0) ? 0u - q : q);
}

#if defined(__arm__)
// The 64-bit helpers: n in r0:r1, d in r2:r3 as for a C call with two
// 64-bit arguments; the remainder is taken from a stack slot into r2:r3.
// ARM state, whatever the rest of the file is compiled as.
#if defined(__thumb__)
#define RAW_STATE_AFTER ".thumb\n"  // back to the state the compiler writes in
#else
#define RAW_STATE_AFTER ""
#endif
#define RAW_NAME_TEXT(name) #name
#define RAW_NAME(name) RAW_NAME_TEXT(name)
#define RAW_DIVMOD64(helper, worker)                                               \
  asm(".text\n"                                                                    \
      ".balign 4\n"                                                                \
      ".arm\n"                                                                     \
      ".global " RAW_NAME(helper) "\n"                                             \
      ".hidden " RAW_NAME(helper) "\n"                                             \
      ".type " RAW_NAME(helper) ", %function\n" RAW_NAME(helper) ":\n"             \
      "  push {r4, lr}\n"                                                          \
      "  sub sp, sp, #16\n"    /* [sp]: third argument, [sp + 8]: the remainder */ \
      "  add r4, sp, #8\n"                                                         \
      "  str r4, [sp]\n"                                                           \
      "  bl " RAW_NAME(worker) "\n"                                                \
      "  ldr r2, [sp, #8]\n"                                                       \
      "  ldr r3, [sp, #12]\n"                                                      \
      "  add sp, sp, #16\n"                                                        \
      "  pop {r4, pc}\n"                                                           \
      ".size " RAW_NAME(helper) ", . - " RAW_NAME(helper) "\n" RAW_STATE_AFTER)
RAW_DIVMOD64(__aeabi_uldivmod, RawDivide64);
RAW_DIVMOD64(__aeabi_ldivmod, RawDivideSigned64);
#endif
