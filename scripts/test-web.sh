#!/usr/bin/env bash
# The browser tests (tests/web): builds the page into build-web/ (on the
# native build/ tree that ./test.sh has built), installs Playwright from the
# committed lock file and runs the tests in Debian's Chromium, headless.
# Installs emscripten, chromium, and Node.js with npm when missing.
#
#   scripts/test-web.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh web web-test
command -v npm >/dev/null || scripts/install-deps.sh node
scripts/build-web.sh
cmake --build build -j"${JOBS:-$(nproc)}" --target enginedemo  # the native frames to compare with
echo "== tests/web: the page in Chromium"
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error && node --test)
