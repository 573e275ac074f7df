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

# Questions answered by the program itself, once: --help, --version.
for arg in "$@"; do
  case $arg in
    --help | -h | --version) exec build/enginedemo "$@" ;;
  esac
done

# The headless tour: the menu, then each button tapped, one screenshot each,
# with the arguments given. Stops at the first run that fails, with its status.
tour() {
  echo "Running enginedemo headless; screenshots go to build/shots/."
  mkdir -p build/shots
  rm -f build/shots/menu.png build/shots/button-*.png
  local n shot status what
  for n in menu $(seq 0 15); do
    if [ "$n" = menu ]; then
      shot=build/shots/menu.png what=(--frames 100)
      echo "- the menu, 100 frames -> $shot"
    else
      shot=$(printf 'build/shots/button-%02d.png' "$n") what=(--run-demo "$n" --frames 100)
      echo "- menu button $n tapped, 100 frames -> $shot"
    fi
    status=0
    build/enginedemo --headless "${what[@]}" --shot "$shot" --stats "$@" || status=$?
    if [ "$status" -ne 0 ]; then
      echo "enginedemo failed (exit status $status); the tour stops here." >&2
      exit "$status"
    fi
  done
  echo "Screenshots are in build/shots/."
}

headless=no
for arg in "$@"; do
  [ "$arg" = --headless ] && headless=yes
done
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found (DISPLAY is not set)."
  tour "$@"
  exit 0
elif [ "$headless" = yes ]; then
  exec build/enginedemo "$@"
fi

# A window, or nothing: a display that cannot be opened is told by the
# program (exit status 3), and the finite tour runs instead of an endless
# headless run.
status=0
build/enginedemo --window "$@" || status=$?
if [ "$status" -eq 3 ]; then
  echo "The display \"${DISPLAY:-$WAYLAND_DISPLAY}\" cannot be opened."
  tour "$@"
  exit 0
fi
exit "$status"
