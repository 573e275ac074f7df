#!/usr/bin/env bash
# Builds the web page into build-web/site/: exactly the files to serve from
# any static web server (the page of web/, enginedemo.js, enginedemo.wasm,
# enginedemo.data with the device folder, gzip copies beside the big ones). The page's Data.pak comes from the native build's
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
# Configured every time (a second or two), so that a tree made before a
# target was added still knows it.
# emcmake says its command on standard error: shown only when it fails.
if ! out=$(emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release \
             -DTESSALO_WEB_DEVICE="$PWD/build/device" 2>&1); then
  echo "$out" >&2
  exit 1
fi
cmake --build build-web -j"$jobs" --target web_site
