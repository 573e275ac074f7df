#!/usr/bin/env bash
# Measures the engine against a peer renderer (Mesa's OSMesa, fixed-function
# OpenGL) on the same scenes, on this machine, and prints one table.
#
#   ./bench.sh [--native] [--csv FILE] [--callgrind] [--quick | --smoke]
#
#   --native     build with -march=native (default: plain -O2)
#   --csv FILE   also write the rows as CSV
#   --callgrind  also count the peer's instructions (llvmpipe, one thread)
#   --quick      fewer frames and one repetition (a short run, not for figures)
#   --smoke      a frame or two per row, tiny callgrind runs: the script runs
#                and is read (./test.sh does it on build/), no figures
#
# Its own Release build in build-bench/ (build-bench-native/ with --native);
# side-by-side pictures of both engines in bench/out/. The Cortex-M7
# firmware's rows (Thumb-2 instructions per frame under qemu-system-arm)
# come from build-mcu/.
set -euo pipefail
cd "$(dirname "$0")"

native=0
args=()
while (($#)); do
  case "$1" in
    --native) native=1 ;;
    --csv) args+=(--csv "$(realpath -m "$2")"); shift ;;
    --callgrind | --quick | --smoke) args+=("$1") ;;
    -h | --help) sed -n 2,17p "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done

scripts/install-deps.sh build bench mcu
dir=build-bench
flags="-O2 -DNDEBUG"
if ((native)); then
  dir=build-bench-native
  flags="$flags -march=native"
fi
echo "== $dir: Release build ($flags)"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="$flags" \
  -DCMAKE_C_FLAGS_RELEASE="$flags" >/dev/null
cmake --build "$dir" -j"${JOBS:-$(nproc)}" --target enginedemo device bench_fill bench_standard bench_peer bench_sortz
# The Cortex-M7 firmware with the same Data.pak, for its rows (docs/mcu.md).
echo "== build-mcu: the Cortex-M7 firmware"
cmake -S . -B build-mcu -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-cortex-m7.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DTESSALO_MCU_PAK=$PWD/$dir/device/Program Files/Tessalo/Data.pak" >/dev/null
cmake --build build-mcu -j"${JOBS:-$(nproc)}" --target enginedemo bench_standard
mkdir -p bench/out
exec python3 bench/run_bench.py --build "$dir" --out bench/out --mcu build-mcu "${args[@]}"
