#!/usr/bin/env bash
# Checks that the armlet's floors use nothing of a floor above them: every
# symbol an object of a floor library leaves undefined must be defined in
# that floor, in one below it, or in none of them (what comes from outside
# the floors is the armlet rules' business). A use upwards is named with the
# object, the function or variable, and both floors, e.g.
#   FAIL: heap.cpp.o in floor runtime uses tessalo::DrawText(...), which is
#         defined in floor engine, above it
#
# usage: check_floor_symbols.sh NM FLOOR=ARCHIVE... (the ground floor first)
set -u
nm=$1
shift
[ $# -gt 0 ] || { echo "usage: check_floor_symbols.sh NM FLOOR=ARCHIVE..." >&2; exit 2; }
cxxfilt=$(command -v c++filt || echo cat)

listing=$(mktemp)
trap 'rm -f "$listing"' EXIT
# One line per symbol: floor number, kind (D defined, U undefined), object, name.
level=0
for pair in "$@"; do
  floor=${pair%%=*}
  lib=${pair#*=}
  [ -f "$lib" ] || { echo "FAIL: floor $floor: $lib not built"; exit 1; }
  "$nm" -A -P -g "$lib" >/dev/null || { echo "FAIL: floor $floor: $nm cannot read $lib"; exit 1; }
  "$nm" -A -P -g "$lib" | awk -v level="$level" -v floor="$floor" '
    NF >= 3 {
      object = $1; sub(/:$/, "", object); sub(/^.*\[/, "", object); sub(/\]$/, "", object)
      kind = ($3 == "U") ? "U" : "D"
      print level, floor, kind, object, $2
    }' >>"$listing"
  level=$((level + 1))
done

# For each undefined use: the lowest floor defining the name. A use is
# upwards when no floor at or below its own defines the name but one above does.
upward=$(awk '
  $3 == "D" { if (!($5 in lowest) || $1 < lowest[$5]) { lowest[$5] = $1; where[$5] = $2 } ; next }
  { uses[++n] = $0 }
  END {
    for (i = 1; i <= n; i++) {
      split(uses[i], f, " ")
      if ((f[5] in lowest) && lowest[f[5]] > f[1]) print f[4], f[2], f[5], where[f[5]]
    }
  }' "$listing" | sort -u)

[ -z "$upward" ] && exit 0
while read -r object floor symbol above; do
  echo "FAIL: $object in floor $floor uses $(printf '%s\n' "$symbol" | "$cxxfilt"), which is defined in floor $above, above it"
done <<<"$upward"
exit 1
