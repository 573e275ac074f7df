#!/usr/bin/env bash
# Checks that the armlet stays freestanding:
#   - libarmlet.a needs nothing from outside itself except memcpy, memset,
#     memmove and (on 32-bit ARM) the integer division helpers;
#   - it calls no soft-float helpers;
#   - no armlet source names float or double;
#   - no object of the library has static constructors or destructors;
#   - each floor includes only its own and the floors below it
#     (runtime < resources < engine < demo), and the decompressor does not
#     include the archive reader that uses it;
#   - inside the engine likewise (math < raster < render < mesh, drawn in
#     engine/README.md), and every engine folder is one of those floors;
#   - the raw image's memory routines (and on 32-bit ARM the division
#     helpers the armlet calls) are defined and need nothing themselves.
# With sanitizers the compiler adds its own references and module
# constructors: those symbols are allowed and the section check is skipped.
#
# usage: check_armlet.sh NM READELF LIBARMLET SOURCE_DIR SANITIZE RAW_OBJECT...
set -u
nm=$1 readelf=$2 lib=$3 src=$4 sanitize=$5
shift 5
# CTest hands a list of objects over as one argument separated by ';'.
raw_objects=()
for a in "$@"; do
  IFS=';' read -ra parts <<<"$a"
  raw_objects+=("${parts[@]}")
done
failed=0
fail() { echo "FAIL: $*"; failed=1; }

sanitizer_symbol='^(__asan_|__ubsan_|__sanitizer_|__lsan_|__msan_|__tsan_)'
# _GLOBAL_OFFSET_TABLE_ is provided by the linker itself: the assembler
# names it in objects that load an address through the GOT.
allowed='^(memcpy|memset|memmove|__aeabi_(idiv|uidiv|idivmod|uidivmod|ldivmod|uldivmod)|_GLOBAL_OFFSET_TABLE_)$'
soft_float='^__(aeabi_(f|d|[iu]l?2[fd]|l2[fd]|ul2[fd]|c[fd])|[a-z]+(sf|df|tf|xf)([0-9]|si|di|ti|sf|df|$))'

[ -f "$lib" ] || { echo "FAIL: $lib not built"; exit 1; }

# Undefined symbols of the whole archive, less what its own objects define.
defined=$("$nm" --defined-only -g -P "$lib" 2>/dev/null | awk 'NF >= 2 && $2 != "U" {print $1}' | sort -u)
undefined=$("$nm" -u -P "$lib" 2>/dev/null | awk 'NF >= 2 {print $1}' | sort -u)
outside=$(comm -23 <(printf '%s\n' "$undefined") <(printf '%s\n' "$defined") | sed '/^$/d')

float_helpers=$(printf '%s\n' "$outside" | grep -E "$soft_float")
[ -z "$float_helpers" ] || fail "soft-float helpers referenced:"$'\n'"$float_helpers"

unexpected=$(printf '%s\n' "$outside" | grep -vE "$allowed" | sed '/^$/d')
if [ "$sanitize" = "ON" ]; then
  unexpected=$(printf '%s\n' "$unexpected" | grep -vE "$sanitizer_symbol" | sed '/^$/d')
fi
if [ -n "$unexpected" ]; then
  fail "undefined symbols outside the allow-list:"
  for s in $unexpected; do
    users=$("$nm" -A -u -P "$lib" 2>/dev/null | awk -v s="$s" '$2 == s {print $1}' | sed 's/:.*$//; s/^.*\[//; s/\]$//' | sort -u | tr '\n' ' ')
    echo "  $s  (in $users)"
  done
fi

# Floating-point types in armlet sources (line comments stripped).
tokens=$(cd "$src" && find runtime resources engine demo -type f \
           \( -name '*.cpp' -o -name '*.cc' -o -name '*.h' -o -name '*.hpp' -o -name '*.inc' \) -print0 2>/dev/null |
         xargs -0 -r grep -nHE '\b(float|double)\b' 2>/dev/null |
         while IFS= read -r line; do
           code=${line#*:*:}
           code=${code%%//*}
           if printf '%s' "$code" | grep -qE '\b(float|double)\b'; then printf '%s\n' "$line"; fi
         done)
[ -z "$tokens" ] || fail "float or double in armlet sources:"$'\n'"$tokens"

# Floors: an armlet source may include its own floor and those below it.
floor_includes=$(cd "$src" && for floor in runtime resources engine demo; do
  case $floor in
    runtime) allowed_floors='runtime' ;;
    resources) allowed_floors='runtime|resources' ;;
    engine) allowed_floors='runtime|resources|engine' ;;
    demo) allowed_floors='runtime|resources|engine|demo' ;;
  esac
  find "$floor" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) -print0 2>/dev/null |
    xargs -0 -r grep -nHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' 2>/dev/null |
    grep -vE "#[[:space:]]*include[[:space:]]*\"($allowed_floors)/" || true
done)
[ -z "$floor_includes" ] || fail "includes from a floor above or outside the armlet:"$'\n'"$floor_includes"
# The engine's inner floors: a file in engine/F/ includes engine/ files of F
# and the floors below it only.
engine_floors=(math raster render mesh)
strangers=$(cd "$src" && for dir in engine/*/; do
  [ -d "$dir" ] || continue
  floor=$(basename "$dir")
  [[ " ${engine_floors[*]} " == *" $floor "* ]] || echo "engine/$floor/"
done)
[ -z "$strangers" ] ||
  fail "engine folders that are none of its floors (${engine_floors[*]}):"$'\n'"$strangers"
engine_includes=$(cd "$src" && for ((i = 0; i + 1 < ${#engine_floors[@]}; ++i)); do
  floor=${engine_floors[i]}
  above=$(IFS='|'; echo "${engine_floors[*]:i+1}")
  [ -d "engine/$floor" ] || continue
  find "engine/$floor" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) -print0 |
    xargs -0 -r grep -nHE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"engine/($above)/" || true
done)
[ -z "$engine_includes" ] ||
  fail "includes from an engine floor above (${engine_floors[*]}, lowest first):"$'\n'"$engine_includes"
sortz_pak=$(cd "$src" && grep -nHE '#[[:space:]]*include[[:space:]]*"resources/pak(_archive)?\.h"' resources/sortz* 2>/dev/null)
[ -z "$sortz_pak" ] || fail "the decompressor includes the archive reader:"$'\n'"$sortz_pak"

# Static constructors and destructors: sections that the start-up code runs.
if [ "$sanitize" != "ON" ]; then
  ctors=$("$readelf" -S -W "$lib" 2>/dev/null | awk '
    /^File: / {file = $2}
    /\.(init_array|ctors|fini_array|dtors)/ {print file}' | sort -u)
  [ -z "$ctors" ] || fail "static constructors or destructors in:"$'\n'"$ctors"
fi

# The raw image's memory routines: all three defined, and in a plain build
# no references out, which would mean a loop was turned back into a call.
if [ ${#raw_objects[@]} -gt 0 ]; then
  raw_defined=$("$nm" --defined-only -g -P "${raw_objects[@]}" 2>/dev/null | awk '{print $1}')
  for s in memcpy memset memmove; do
    printf '%s\n' "$raw_defined" | grep -qx "$s" || fail "raw runtime does not define $s"
  done
  # On 32-bit ARM: every division helper the armlet calls is the image's own.
  for s in $(printf '%s\n' "$outside" | grep -E '^__aeabi_'); do
    printf '%s\n' "$raw_defined" | grep -qx "$s" || fail "raw runtime does not define $s, which the armlet calls"
  done
  if [ "$sanitize" != "ON" ]; then
    raw_undefined=$("$nm" -u -P "${raw_objects[@]}" 2>/dev/null | awk 'NF >= 2 {print $1}' | sort -u)
    [ -z "$raw_undefined" ] || fail "raw runtime needs:"$'\n'"$raw_undefined"
  fi
fi

[ $failed -eq 0 ] && echo "armlet is freestanding"
exit $failed
