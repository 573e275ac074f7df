#!/usr/bin/env bash
# Quick start, step 2: installs what is missing, builds and runs every test,
# in a normal build (build/) and with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/). Exits non-zero on any failure.
#
#   ./test.sh            everything (what CI runs)
#   ./test.sh --quick    build/ and its tests only, for the edit-test loop
#                        (QUICK=1 ./test.sh does the same)
set -euo pipefail
cd "$(dirname "$0")"

quick=${QUICK:-0}
case "${1:-}" in
  --quick) quick=1 ;;
  "") ;;
  -h | --help) sed -n 2,9p "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "$0: unknown option $1 (--quick, or none for everything)" >&2; exit 2 ;;
esac
[ "$quick" = 0 ] || [ "$quick" = 1 ] || { echo "$0: QUICK is 0 or 1, not $quick" >&2; exit 2; }

jobs=${JOBS:-$(nproc)}
run_tree() {
  local dir=$1
  shift
  echo "== $dir: configure and build"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALO_TESTS=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  echo "== $dir: tests"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
}

# build/ is configured, built and tested by the README's "Building by hand"
# commands exactly as written (with nproc answering $jobs), so that they
# cannot go stale.
readme_build() {
  local block
  block=$(awk '/^## Building by hand/ {f = 1} f && /^```sh/ {g = 1; next} g && /^```/ {exit} g' README.md)
  [ -n "$block" ] || { echo "README.md: no commands under Building by hand"; exit 1; }
  echo "== build: README.md, Building by hand"
  bash -euo pipefail -c "nproc() { echo $jobs; }; $block"
}

# The full run also needs the benchmark's packages (the peer renderer,
# callgrind): it runs the benchmark script in its smoke mode (below).
groups=(build test)
[ "$quick" = 1 ] || groups+=(bench)
scripts/install-deps.sh "${groups[@]}"
readme_build
if [ "$quick" = 1 ]; then
  echo "Quick run: build/ built and its tests passed (./test.sh without --quick runs everything)."
  exit 0
fi
# The engine installed from build/ into a staging folder and the template
# application built against it from outside the tree (a few seconds).
JOBS=$jobs scripts/test-installed.sh build
# The desktop programs installed as programs into a read-only prefix, run
# with a fresh HOME; the desktop entry, man pages and cpack -G DEB.
scripts/test-desktop-install.sh build
run_tree build-asan -DTESSALO_SANITIZE=ON
# The program compiled to WebAssembly in Chromium: its frames against
# build/'s enginedemo, frame for frame, input, reload (docs/web.md).
JOBS=$jobs scripts/test-web.sh
# Every fuzz target briefly, all at once (about 20 seconds), so that a reader
# that starts to crash shows here too. fuzz.sh installs clang and libFuzzer
# when missing and exits 3 only when they cannot be had.
fuzz_status=0
./fuzz.sh 15 || fuzz_status=$?
if [ "$fuzz_status" -eq 3 ]; then
  echo "== fuzz step skipped: clang with libFuzzer cannot be installed on this machine"
elif [ "$fuzz_status" -ne 0 ]; then
  exit "$fuzz_status"
fi
# The 32-bit ARM cross build, every test under qemu-arm and the frame
# comparison with x86-64 (about 2.5 minutes on 15 cores; README: 32-bit ARM).
./test-arm.sh
# The Cortex-M7 firmware under qemu-system-arm: demos 10 and 14 and the tour
# in three display modes frame for frame against build/'s enginedemo, the
# reports of a missing and a damaged archive, the named faults (about a
# minute; docs/mcu.md).
JOBS=$jobs scripts/test-mcu.sh build
# The benchmark script in its smoke mode on build/ and build-mcu/: every
# step run and read, every table and CSV row written (about a minute).
scripts/test-bench-smoke.sh build build-mcu
echo "All tests passed in build/ and build-asan/."
