#!/usr/bin/env bash
# Checks an armlet's compiled objects against the armlet's rules, as the
# linked program is built (the raw image's link refuses the same by itself):
#   - every symbol an object needs from outside is the engine's own (namespace
#     tessalo), ArmletMain, or a routine the compiler may call (memcpy,
#     memset, memmove, the 32-bit ARM division helpers): no C or C++ library
#     call, no operator new, no guarded or destroyed statics;
#   - no function holds a floating-point instruction.
# Each breach is named with the object and the function it is in.
#
# usage: check_armlet_objects.sh NM OBJDUMP CXXFILT SANITIZE STAMP OBJECT...
#   SANITIZE ON allows the sanitizers' own symbols; STAMP is written when
#   every object passes. A ';'-separated list counts as several objects.
set -u
nm=$1 objdump=$2 cxxfilt=$3 sanitize=$4 stamp=$5
shift 5
objects=()
for a in "$@"; do
  IFS=';' read -ra parts <<<"$a"
  objects+=("${parts[@]}")
done
[ ${#objects[@]} -gt 0 ] || { echo "check_armlet_objects: no objects given" >&2; exit 2; }

allowed='^(_ZN7tessalo|_ZNK7tessalo|_ZZN7tessalo|_Z10ArmletMainPN7tessalo9ArmletEnvE$|memcpy$|memset$|memmove$|__aeabi_(idiv|uidiv|idivmod|uidivmod|ldivmod|uldivmod|memcpy[48]?|memset[48]?|memclr[48]?|memmove[48]?)$|_GLOBAL_OFFSET_TABLE_$|__stack_chk_guard$)'
sanitizer='^(__asan_|__ubsan_|__sanitizer_|__lsan_|__msan_|__tsan_|___asan_)'
# Floating-point instructions: x86 scalar and packed float arithmetic,
# conversions and compares, x87; ARM VFP/NEON float forms; AArch64 FP.
x86_float='^(add|sub|mul|div|sqrt|min|max|rcp|rsqrt|cmp[a-z]*|u?comi|round|hadd|hsub|addsub|dp|blendv?|and|andn|or|xor|movmsk|unpck[hl]|shuf|mov[hl]?)(ss|sd|ps|pd)$|^cvt|^f[a-z0-9]+$'
arm_float='\.(f16|f32|f64)\b|^vcvt|^(fadd|fsub|fmul|fdiv|fsqrt|fcvt[a-z]*|scvtf|ucvtf|fmov|fcmp[e]?|fmadd|fmsub|fnmul|fabs|fneg|frint[a-z]*|fccmp|fcsel)$'
# Packed moves, logic and shuffles also move integer data (struct copies,
# zeroing), so they count only with float arithmetic; these never do.
x86_integer_ok='^(movups|movaps|movupd|movapd|xorps|xorpd|andps|andpd|orps|orpd|andnps|andnpd|shufps|shufpd|unpcklps|unpckhps|unpcklpd|unpckhpd|movhps|movlps|movhpd|movlpd|movmskps|movmskpd|movss|movsd|blendps|blendpd|blendvps|blendvpd|cvtdq2pd|movhlps|movlhps)$'

failed=0
for o in "${objects[@]}"; do
  [ -f "$o" ] || { echo "check_armlet_objects: $o not built" >&2; failed=1; continue; }
  name=$(basename "$o")
  # The symbols the object defines and needs.
  defined=$("$nm" --defined-only -P "$o" 2>/dev/null | awk '{print $1}' | sort -u)
  needed=$("$nm" -u -P "$o" 2>/dev/null | awk '{print $1}' | sort -u)
  outside=$(comm -23 <(printf '%s\n' "$needed") <(printf '%s\n' "$defined") | sed '/^$/d' | grep -vE "$allowed")
  if [ "$sanitize" = "ON" ]; then
    outside=$(printf '%s\n' "$outside" | grep -vE "$sanitizer" | sed '/^$/d')
  fi
  # The disassembly with relocations: each line tagged with its function.
  listing=$("$objdump" -dr --no-show-raw-insn "$o" 2>/dev/null | awk '
    /^[0-9a-f]+ <[^>]+>:$/ { f = $2; sub(/^</, "", f); sub(/>:$/, "", f); next }
    f != "" && /^[[:space:]]+[0-9a-f]+:/ { print f "\t" $0 }')
  for s in $outside; do
    users=$(printf '%s\n' "$listing" | awk -F'\t' -v s="$s" '
      { for (i = 2; i <= NF; ++i) { n = split($i, w, /[ ,+@-]+/); for (j = 1; j <= n; ++j) if (w[j] == s) { print $1; next } } }' |
      sort -u | "$cxxfilt" | paste -sd, - | sed 's/,/, /g')
    shown=$(printf '%s\n' "$s" | "$cxxfilt")
    echo "FAIL: $name: ${users:-(data)} uses $shown, which an armlet may not call (no C or C++ library, no operator new, no guarded or destroyed statics)"
    failed=1
  done
  # Floating point: the first float instruction of each function.
  floats=$(printf '%s\n' "$listing" | awk -F'\t' -v x86="$x86_float" -v arm="$arm_float" -v ok="$x86_integer_ok" '
    $2 ~ /R_[A-Z0-9_]+/ { next }
    {
      m = $3; sub(/^[[:space:]]+/, "", m); split(m, w, /[[:space:]]+/); op = w[1]
      if (op == "" || op ~ ok) next
      if ((op ~ x86 && m ~ /%(xmm|st)/) || op ~ /^f(ld|st|add|sub|mul|div|ild|istp|comp?|ucomi?p?|chs|abs|sqrt)[a-z]*$/ || op ~ arm || m ~ /\.(f32|f64)/) {
        if (!(($1) in seen)) { seen[$1] = op; order[++n] = $1 }
      }
    }
    END { for (i = 1; i <= n; ++i) print order[i] "\t" seen[order[i]] }')
  while IFS=$'\t' read -r f op; do
    [ -n "$f" ] || continue
    echo "FAIL: $name: $(printf '%s\n' "$f" | "$cxxfilt") uses floating point ($op); armlet code is integer only"
    failed=1
  done <<<"$floats"
done
[ $failed -eq 0 ] || exit 1
if [ -n "$stamp" ] && ! : >"$stamp"; then
  echo "check_armlet_objects: cannot write $stamp" >&2
  exit 1
fi
exit 0
