#!/usr/bin/env bash
# The floors' build-time check on small trees (tests/armlet/floor_trees/): a tree
# whose upper floor calls the lower one builds, and its check is seen to run;
# a call and an include from the lower floor up each fail the build with the
# object or file, the name and both floors said.
#
# usage: check_floor_fixtures.sh SOURCE_DIR WORK_DIR CXX GENERATOR
set -u
src=$1 work=$2 cxx=$3 generator=$4
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# case | builds | what the output must say
cases=(
  "clean|yes|armlet is freestanding"
  "call|no|FAIL: low\.cpp\.o in floor runtime uses tessalo::High\(int\), which is defined in floor engine, above it"
  "include|no|includes from a floor above or outside the armlet:.*runtime/low\.cpp:3:#include \"engine/high\.h\""
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name builds expected <<<"$entry"
  tree=$work/$name
  rm -rf "$tree"
  if ! out=$(cmake -S "$src/tests/armlet/floor_trees" -B "$tree" -G "$generator" -DCASE="$name" \
               -DTESSALO_SOURCE_DIR="$src" -DCMAKE_CXX_COMPILER="$cxx" 2>&1); then
    fail "$name: the tree does not configure:"$'\n'"$out"
    continue
  fi
  if out=$(cmake --build "$tree" 2>&1); then built=yes; else built=no; fi
  [ "$built" = "$builds" ] || { fail "$name: built $built, expected $builds:"$'\n'"$out"; continue; }
  # The message may be wrapped over lines by the generator: search it whole.
  printf '%s' "$out" | tr '\n' ' ' | grep -qE "$expected" ||
    fail "$name: the output does not say /$expected/:"$'\n'"$out"
done
[ $failed -eq 0 ] && echo "floors: the clean tree builds; an upward call and an upward include fail, named"
exit $failed
