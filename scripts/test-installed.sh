#!/usr/bin/env bash
# The engine as someone else's program uses it: installs a built tree into a
# staging folder, configures and builds examples/hello-armlet from outside
# the tree against the installed package (CMAKE_PREFIX_PATH), and runs its
# tests: the scripted run's frames against its golden hashes, headless, from
# the linked program and from the raw image under the installed armlethost.
# Then the same armlet built with a plain compiler call from the pkg-config
# files must show the same frames, and the installed demo library linked
# with the installed host must show enginedemo's. Reuses the tree's build;
# nothing of the engine is compiled again. Last, the guide's hello world is
# typed in, built and run as docs/your-own-armlet.md says (test-guide.sh).
#
# usage: [JOBS=N] scripts/test-installed.sh [BUILD_DIR]   (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
stage=$build/stage
example=$build/hello-armlet
jobs=${JOBS:-$(nproc)}

# The example is armlet code against the installed headers only: every
# include is <tessalo/...> or a standard header without library code.
bad=$(grep -HnE '^[[:space:]]*#[[:space:]]*include' examples/hello-armlet/*.cpp |
      grep -vE '#[[:space:]]*include[[:space:]]*<(tessalo/[^>]+|cstdint|cstddef|climits|cstdarg|type_traits|limits)>' || true)
if [ -n "$bad" ]; then
  echo "FAIL: hello-armlet includes more than <tessalo/...> and freestanding headers:"
  echo "$bad"
  exit 1
fi

echo "== installed package: cmake --install into $stage"
rm -rf "$stage"
cmake --install "$build" --prefix "$stage" >/dev/null

echo "== installed headers: each compiles alone, freestanding"
export PKG_CONFIG_PATH=$stage/lib/pkgconfig
headers=$(cd "$stage/include" && find tessalo -name '*.h' | sort)
[ -n "$headers" ] || { echo "FAIL: no headers under $stage/include/tessalo"; exit 1; }
for h in $headers; do
  # shellcheck disable=SC2046  # the flags are words
  echo "#include <$h>" | c++ -std=c++20 -Wall -Wextra -Werror -ffreestanding \
    $(pkg-config --cflags tessalo) -fsyntax-only -x c++ - ||
    { echo "FAIL: $h does not compile alone"; exit 1; }
done
echo "$(echo "$headers" | wc -l) headers"

echo "== hello-armlet: configured and built against the installed package"
cmake -S examples/hello-armlet -B "$example" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_PREFIX_PATH="$stage" >/dev/null
cmake --build "$example" -j"$jobs"
ctest --test-dir "$example" --output-on-failure -j"$jobs"
# On the processors that have raw images, the raw image's test must have run.
case $(uname -m) in
  x86_64|aarch64)
    listed=$(ctest --test-dir "$example" -N)
    [[ $listed == *hello_raw_frames* ]] ||
      { echo "FAIL: the installed package builds no raw images"; exit 1; } ;;
esac

echo "== hello-armlet: built from the pkg-config files"
program=$example/pkg-config/hello-armlet
mkdir -p "$(dirname "$program")"
# shellcheck disable=SC2046  # the flags are words
c++ -std=c++20 -O2 $(pkg-config --cflags tessalo) examples/hello-armlet/hello_armlet.cpp \
    -o "$program" $(pkg-config --libs tessalo-host tessalo)
cmake -DPROGRAM="$program" -DDEVICE="$example/device" -DINPUT=examples/hello-armlet/taps.input \
      -DGOLDEN=examples/hello-armlet/frames.golden -DWORK="$example/runs/pkg-config" \
      -P examples/hello-armlet/check_frames.cmake

# The raw image and a device folder from pkg-config and the installed tools,
# by the commands docs/your-own-armlet.md gives, under the installed
# armlethost: the same frames.
if pkg-config --exists tessalo-image; then
  echo "== hello-armlet: raw image and device folder from tessalo-image.pc"
  raw=$example/pkg-config/raw
  rm -rf "$raw"
  mkdir -p "$raw/device/Program Files/Tessalo"
  # shellcheck disable=SC2046  # the flags are words
  c++ -std=c++20 -O2 $(pkg-config --cflags tessalo-image) examples/hello-armlet/hello_armlet.cpp \
      -o "$raw/hello.elf" $(pkg-config --libs tessalo-image)
  "$stage/bin/armletimage" "$raw/hello.elf" "$raw/Armlet.raw" >/dev/null
  printf '%s\n' 'HKEY_LOCAL_MACHINE\Software\Tessalo=\Program Files' >"$raw/device/registry.txt"
  cp "$example/Data.pak" "$raw/Armlet.raw" "$raw/device/Program Files/Tessalo/"
  cmake -DPROGRAM="$stage/bin/armlethost" -DDEVICE="$raw/device" -DINPUT=examples/hello-armlet/taps.input \
        -DGOLDEN=examples/hello-armlet/frames.golden -DWORK="$example/runs/pkg-config-raw" \
        -P examples/hello-armlet/check_frames.cmake
fi

echo "== the installed demo library: the host's main with Tessalo's own demo app"
# Linked from the installed archives alone, it must show enginedemo's frames.
demo=$example/pkg-config/installed-demo
# shellcheck disable=SC2046
c++ -o "$demo" -L"$stage/lib" -ltessalo_host_main -ltessalo_demo \
    $(pkg-config --libs tessalo-host tessalo)
runs=$example/runs/installed-demo
rm -rf "$runs"
mkdir -p "$runs"
for program in "$demo" "$build/enginedemo"; do
  name=$(basename "$program")
  cp -r "$build/device" "$runs/$name"
  rm -f "$runs/$name/instance.lock"
  "$program" --headless --root "$runs/$name" --run-demo 10 --frames 60 \
             --frame-hashes "$runs/$name.hashes" >/dev/null
  grep -v '^#' "$runs/$name.hashes" >"$runs/$name.frames"
done
frames=$(wc -l <"$runs/enginedemo.frames")
if [ "$frames" -lt 50 ] || ! cmp -s "$runs/enginedemo.frames" "$runs/installed-demo.frames"; then
  echo "FAIL: the installed demo showed other frames than enginedemo ($frames frames; $runs)"
  exit 1
fi
echo "installed demo: $frames frames as enginedemo's"

echo "== docs/your-own-armlet.md: the blocks it says to type, built and run"
scripts/test-guide.sh "$stage" "$build/guide"
