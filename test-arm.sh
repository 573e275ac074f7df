#!/usr/bin/env bash
# The 32-bit ARM build: installs what is missing (the cross compiler, qemu-arm
# and the armhf libraries), builds the armlet, the headless platform layer,
# enginedemo, the tools and the tests for arm-linux-gnueabihf (build-arm/),
# runs every test under qemu-arm, and compares the frames of a tour through
# the menu and every demo with those of a native x86-64 enginedemo, frame for
# frame: the ARM enginedemo's, and armlethost's running the ARM "Armlet.raw".
# The x86-64 reference is build/ when it is there (./test.sh has just built
# it), else build-arm-ref/. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
start=$(date +%s)

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)

# Tests that start the programs (enginedemo, pak, assetgen, appmgr) start
# ARM executables themselves: the kernel hands those to qemu-arm through
# binfmt_misc, which the qemu-user-binfmt package registers.
enable_binfmt() {
  [ -e /proc/sys/fs/binfmt_misc/qemu-arm ] && return 0
  if [ ! -e /proc/sys/fs/binfmt_misc/register ]; then
    "${sudo[@]}" mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc || true
  fi
  "${sudo[@]}" update-binfmts --enable qemu-arm >/dev/null 2>&1 || true
  if [ ! -e /proc/sys/fs/binfmt_misc/qemu-arm ]; then
    echo "test-arm.sh: cannot register qemu-arm with binfmt_misc; the program tests need it" >&2
    exit 1
  fi
}

# The native build's packages (the reference build configures the same
# project), the cross tools and the armhf libraries.
scripts/install-deps.sh build arm
enable_binfmt
jobs=${JOBS:-$(nproc)}

# The x86-64 enginedemo and device folder for the frame comparison: those of
# build/ when it is configured (brought up to date, usually nothing to do),
# else a tree of their own.
if [ -f build/CMakeCache.txt ]; then
  ref=build
else
  ref=build-arm-ref
  cmake -S . -B "$ref" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALO_TESTS=OFF \
        -DTESSALO_BENCH=OFF >/dev/null
fi
echo "== $ref: x86-64 enginedemo and device folder for the frame comparison"
cmake --build "$ref" -j"$jobs" --target enginedemo device

echo "== build-arm: cross build for arm-linux-gnueabihf"
cmake -S . -B build-arm -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm.cmake \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALO_TESTS=ON -DTESSALO_BENCH=OFF \
      -DTESSALO_WINDOW=OFF -DTESSALO_REFERENCE_ENGINEDEMO="$PWD/$ref/enginedemo" >/dev/null
cmake --build build-arm -j"$jobs"
for program in enginedemo armlethost; do
  arm-linux-gnueabihf-readelf -h "build-arm/$program" | grep -Eq "Class: +ELF32" &&
    arm-linux-gnueabihf-readelf -h "build-arm/$program" | grep -Eq "Machine: +ARM" ||
    { echo "build-arm/$program is not a 32-bit ARM program" >&2; exit 1; }
done
# The raw image's first instruction is ARM code (the image's linked form has
# its entry at address 0, in ARM state, as armletimage requires).
arm-linux-gnueabihf-readelf -h build-arm/tools/generators/armletimage/armlet_raw.elf | grep -Eq "Machine: +ARM" ||
  { echo "the ARM build's Armlet.raw was not linked for ARM" >&2; exit 1; }

# The ARM build's own assetgen and pak made its Data.pak: byte for byte the
# native one.
pak="device/Program Files/Tessalo/Data.pak"
cmp "build-arm/$pak" "$ref/$pak"
echo "== Data.pak made under qemu-arm is identical to the x86-64 one"
# logogen triangulates the logo in floating point: under qemu-arm it writes
# the committed table byte for byte too.
logo=build-arm/logo_data.cpp
qemu-arm build-arm/tools/generators/logogen/logogen "$logo" >/dev/null
cmp "$logo" demo/logo_data.cpp
echo "== logogen under qemu-arm writes the committed demo/logo_data.cpp"

echo "== build-arm: tests under qemu-arm"
# Left out: FolderDesktop.StartsProgramsWithoutAShell expects posix_spawnp to
# report a program that cannot be started; under qemu-user the spawning
# child is a forked copy, so the failed exec is not seen by the parent (an
# emulator limit: it passes natively). Also left out:
# Device.ADisplayThatCannotBeOpenedIsSaidAndWindowMakesItAFailure, which
# needs the window backend that this build leaves out.
ctest --test-dir build-arm --output-on-failure -j"$jobs" \
      -E '^(FolderDesktop\.StartsProgramsWithoutAShell|Device\.ADisplayThatCannotBeOpenedIsSaidAndWindowMakesItAFailure)$'
echo "== frame comparison, x86-64 enginedemo and ARM enginedemo under qemu-arm:"
cat build-arm/tests/programs/enginedemo/tour/summary.txt
echo "== frame comparison, x86-64 enginedemo and ARM armlethost + ARM Armlet.raw under qemu-arm:"
cat build-arm/tests/programs/enginedemo/raw-tour/summary.txt

# Debian's armhf has no vector unit by default, so the span fillers draw
# pixel by pixel there; with NEON they take their four-pixel groups, as with
# SSE2 on x86-64. The same tour, frame for frame, with that enginedemo.
echo "== build-arm-neon: enginedemo with NEON, the tour compared with x86-64"
cmake -S . -B build-arm-neon -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm.cmake \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALO_TESTS=OFF -DTESSALO_BENCH=OFF \
      -DTESSALO_WINDOW=OFF -DCMAKE_CXX_FLAGS=-mfpu=neon >/dev/null
cmake --build build-arm-neon -j"$jobs" --target enginedemo
bash tests/programs/enginedemo/compare_frames.sh "$ref/enginedemo" "$ref/device" \
     build-arm-neon/tour qemu-arm build-arm-neon/enginedemo
echo "32-bit ARM: all tests passed under qemu-arm in $(($(date +%s) - start)) s."
