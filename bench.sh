#!/usr/bin/env bash
# Measures the engine against a peer renderer (Mesa's OSMesa, fixed-function
# OpenGL) on the same scenes, on this machine, and prints one table.
#
#   ./bench.sh [--native] [--csv FILE] [--callgrind] [--quick]
#
#   --native     build with -march=native (default: plain -O2)
#   --csv FILE   also write the rows as CSV
#   --callgrind  also count the peer's instructions (llvmpipe, one thread)
#   --quick      fewer frames and one repetition (a smoke run, not for figures)
#
# Its own Release build in build-bench/ (build-bench-native/ with --native);
# side-by-side pictures of both engines in bench/out/.
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake g++ libsdl2-dev libpng-dev libgtest-dev libgmock-dev libbenchmark-dev
          libdivsufsort-dev libbz2-dev libosmesa6-dev valgrind python3)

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

native=0
args=()
while (($#)); do
  case "$1" in
    --native) native=1 ;;
    --csv) args+=(--csv "$(realpath -m "$2")"); shift ;;
    --callgrind | --quick) args+=("$1") ;;
    -h | --help) sed -n 2,14p "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done

install_missing
dir=build-bench
flags="-O2 -DNDEBUG"
if ((native)); then
  dir=build-bench-native
  flags="$flags -march=native"
fi
echo "== $dir: Release build ($flags)"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="$flags" \
  -DCMAKE_C_FLAGS_RELEASE="$flags" >/dev/null
cmake --build "$dir" -j"$(nproc)" --target enginedemo device bench_fill bench_peer bench_sortz \
  2>&1 | grep -E "error|warning" || true
for t in enginedemo bench/scenes/bench_fill bench/sortz/bench_sortz; do
  [ -x "$dir/$t" ] || { echo "build failed: $dir/$t missing" >&2; exit 1; }
done
mkdir -p bench/out
exec python3 bench/run_bench.py --build "$dir" --out bench/out "${args[@]}"
