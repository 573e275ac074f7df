#!/usr/bin/env bash
# The armlet check's engine floors (check_armlet.sh) on a fixture tree
# (upward/): each include from a floor above is refused with its file, line
# and include named; includes of the floors below are not; a folder that is
# none of the floors is named.
#
# usage: check_engine_floors.sh CHECK NM READELF LIBARMLET SANITIZE FIXTURE_DIR
set -u
check=$1 nm=$2 readelf=$3 lib=$4 sanitize=$5 fixture=$6
failed=0
fail() { echo "FAIL: $*"; failed=1; }

if out=$(bash "$check" "$nm" "$readelf" "$lib" "$fixture" "$sanitize" 2>&1); then
  fail "the fixture's upward includes passed the check:"$'\n'"$out"
fi
expected=(
  'engine/math/reads_raster.h:3:#include "engine/raster/raster.h"'
  'engine/raster/reads_render.h:3:#include "engine/render/render_context.h"'
  'engine/render/reads_mesh.h:2:#include "engine/mesh/mesh.h"'
  'engine/shaders/'
)
for line in "${expected[@]}"; do
  printf '%s\n' "$out" | grep -qxF "$line" || fail "not named: $line"$'\n'"$out"
done
for allowed in engine/render/reads_below.h engine/mesh/reads_below.h engine/math/reads_raster.h:2 \
               engine/raster/reads_render.h:2; do
  printf '%s\n' "$out" | grep -qF "$allowed" && fail "an include of a floor below was refused: $allowed"
done
refusals=$(printf '%s\n' "$out" | grep -c '^FAIL')
[ "$refusals" -eq 2 ] || fail "expected the two engine-floor refusals only, got:"$'\n'"$out"
[ $failed -eq 0 ] && echo "upward includes refused with file, line and include named; downward ones pass"
exit $failed
