#!/usr/bin/env bash
# Quick start, step 1: installs what is missing, builds, and starts the demo:
# in a window when there is a display, otherwise headless, writing
# screenshots under build/shots/. Arguments are passed to enginedemo.
set -euo pipefail
cd "$(dirname "$0")"

# ./run.sh --web: the program in a web page instead, built into
# build-web/site/ and only that folder served on 127.0.0.1:8000 (PORT=N for
# another port) until Ctrl-C.
if [ "${1:-}" = "--web" ]; then
  scripts/install-deps.sh build web
  scripts/build-web.sh
  exec python3 scripts/serve-web.py build-web/site "${PORT:-8000}"
fi

scripts/install-deps.sh build test
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"${JOBS:-$(nproc)}" --target enginedemo

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/enginedemo "$@"
fi

echo "No display found: running enginedemo headless."
mkdir -p build/shots
echo "- the menu, 100 frames -> build/shots/menu.png"
build/enginedemo --headless --frames 100 --shot build/shots/menu.png --stats "$@" ||
  echo "  enginedemo ended with status $?"
for n in $(seq 0 15); do
  shot=$(printf 'build/shots/button-%02d.png' "$n")
  echo "- menu button $n tapped, 100 frames -> $shot"
  build/enginedemo --headless --run-demo "$n" --frames 100 --shot "$shot" --stats "$@" ||
    echo "  enginedemo ended with status $?"
done
echo "Screenshots are in build/shots/."
