#!/usr/bin/env bash
# Checks that a program linking the armlet library for its lower floors (the
# archive tool reads archives through the armlet's own reader) gets none of
# the application: no ArmletMain, no AppInit, and no symbol defined by an
# object built from demo/.
#
# usage: check_no_application.sh NM LIBARMLET SOURCE_DIR PROGRAM...
set -u
nm=$1 lib=$2 src=$3
shift 3
failed=0
fail() { echo "FAIL: $*"; failed=1; }

[ -f "$lib" ] || { echo "FAIL: $lib not built"; exit 1; }

# The library's members built from demo/ sources, by their object names.
members=$(cd "$src/demo" && ls -1 *.cpp 2>/dev/null | sed 's/$/.o/')
[ -n "$members" ] || { echo "FAIL: no demo sources under $src/demo"; exit 1; }

# Strong global symbols those members define (inline functions from shared
# headers are weak and may rightly appear in any program).
demo_symbols=$("$nm" -A --defined-only -g -P "$lib" 2>/dev/null |
  awk -v list="$members" '
    BEGIN { n = split(list, m, "\n"); for (i = 1; i <= n; ++i) member[m[i]] = 1 }
    {
      name = $1; sub(/:$/, "", name); sub(/^.*\[/, "", name); sub(/\]$/, "", name)
      if ((name in member) && $3 ~ /^[TDBR]$/) print $2
    }' | sort -u)
printf '%s\n' "$demo_symbols" | grep -qx '_ZN7tessalo7AppInitEv' ||
  { echo "FAIL: AppInit not found among the demo objects of $lib"; exit 1; }
printf '%s\n' "$demo_symbols" | grep -qx '_Z10ArmletMainPN7tessalo9ArmletEnvE' ||
  { echo "FAIL: ArmletMain not found among the demo objects of $lib"; exit 1; }

for program in "$@"; do
  [ -f "$program" ] || { fail "$program not built"; continue; }
  defined=$("$nm" --defined-only -P "$program" 2>/dev/null | awk '{print $1}' | sort -u)
  # The program does use the armlet: its archive reader is in it.
  printf '%s\n' "$defined" | grep -q '^_ZN7tessalo7PakOpen' ||
    fail "$program holds no PakOpen: it does not link the armlet's reader"
  leaked=$(comm -12 <(printf '%s\n' "$defined") <(printf '%s\n' "$demo_symbols") | sed '/^$/d')
  if [ -n "$leaked" ]; then
    fail "$program contains application symbols:"$'\n'"$(printf '%s\n' "$leaked" | c++filt | sed 's/^/  /')"
  fi
done

[ $failed -eq 0 ] && echo "no application symbols in: $*"
exit $failed
