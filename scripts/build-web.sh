#!/usr/bin/env bash
# Builds the web page into build-web/: index.html, page.js, enginedemo.js,
# enginedemo.wasm and enginedemo.data (the device folder), a static folder
# for any web server. The page's Data.pak comes from the native build's
# device folder (build/device), which is built first. Needs emscripten
# (scripts/install-deps.sh web).
#
#   scripts/build-web.sh
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
# Debian's emscripten runs its JavaScript optimiser with the Node.js found
# first; one not from Debian finds Debian's modules (acorn) only so.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" --target device
[ -f build-web/CMakeCache.txt ] ||
  emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release \
    -DTESSALO_WEB_DEVICE="$PWD/build/device" >/dev/null
cmake --build build-web -j"$jobs" --target enginedemo
