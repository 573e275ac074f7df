#!/usr/bin/env bash
# Quick start, step 2: installs what is missing, builds and runs every test,
# in a normal build (build/) and with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/). Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake g++ libsdl2-dev libpng-dev libgtest-dev libgmock-dev libbenchmark-dev
          libdivsufsort-dev libbz2-dev xvfb xauth)

install_missing() {
  local missing=() p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]} == 0)) && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update
  "${sudo[@]}" apt-get install -y "${missing[@]}"
}

jobs=$(nproc)
run_tree() {
  local dir=$1
  shift
  echo "== $dir: configure and build"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALO_TESTS=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  echo "== $dir: tests"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
}

install_missing
run_tree build
run_tree build-asan -DTESSALO_SANITIZE=ON
echo "All tests passed in build/ and build-asan/."
