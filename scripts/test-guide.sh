#!/usr/bin/env bash
# docs/your-own-armlet.md as a new user follows it: every code block whose
# opening line names a file (```cpp hello/hello.cpp) is written to that
# file, and every ```sh run block is run, in order, in a fresh folder, with
# TESSALO naming an installed Tessalo. Then the hello world must have shown
# its frames (one line each in frames.txt, the triangle turning), written
# its picture and run without a Data.pak, and its pkg-config builds (linked,
# and raw under armlethost) must have shown the same frames.
#
# usage: scripts/test-guide.sh PREFIX WORK
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$(cd "$1" && pwd)
work=$2
guide=docs/your-own-armlet.md
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

# The blocks, each as "file NAME" or "run" followed by its lines, separated
# by a line holding only a form feed.
blocks=$(awk '
  /^```/ && !inside {
    n = split(substr($0, 4), w, /[ \t]+/)
    if (n >= 2 && w[2] != "") { inside = 1; target = (w[2] == "run" ? "run" : "file " w[2]); print target; next }
    next
  }
  /^```/ && inside { inside = 0; print "\f"; next }
  inside { print }
' "$guide")
[ -n "$blocks" ] || { echo "FAIL: $guide holds no blocks to type"; exit 1; }

files=0 runs=0
while IFS= read -r -d $'\f' block; do
  block=${block#$'\n'}
  [ -n "$block" ] || continue
  head=${block%%$'\n'*}
  body=${block#*$'\n'}
  case $head in
    file\ *)
      name=${head#file }
      mkdir -p "$work/$(dirname "$name")"
      printf '%s\n' "$body" >"$work/$name"
      files=$((files + 1)) ;;
    run)
      echo "== $guide: running"
      printf '%s\n' "$body" | sed 's/^/   /'
      (cd "$work" && TESSALO=$prefix bash -euo pipefail -c "$body")
      runs=$((runs + 1)) ;;
  esac
done < <(printf '%s\f' "$blocks")
[ "$files" -ge 2 ] && [ "$runs" -ge 1 ] || { echo "FAIL: $files files and $runs runs in $guide"; exit 1; }

hello=$work/hello
lines=$(grep -vc '^#' "$hello/frames.txt" || true)
pictures=$(grep -v '^#' "$hello/frames.txt" | awk '{print $2}' | sort -u | wc -l)
[ "$lines" -eq 60 ] || { echo "FAIL: the hello world showed $lines frames, not 60"; exit 1; }
[ "$pictures" -gt 30 ] || { echo "FAIL: the hello world showed only $pictures different pictures"; exit 1; }
[ -s "$hello/hello.png" ] || { echo "FAIL: no hello.png"; exit 1; }
if find "$hello/build/device" -name Data.pak | grep -q .; then
  echo "FAIL: the hello world's device folder holds a Data.pak"
  exit 1
fi
# The pkg-config builds of the same armlet, linked and raw, show the same frames.
for form in linked raw; do
  cmp -s "$hello/frames.txt" "$hello/frames-$form.txt" ||
    { echo "FAIL: the pkg-config $form build's frames differ from build/hello's"; exit 1; }
done
code=$(awk '/^```cpp hello\/hello.cpp/ {f = 1; next} f && /^```/ {exit} f' "$guide" | wc -l)
[ "$code" -le 30 ] || { echo "FAIL: the hello world has $code lines, more than 30"; exit 1; }
echo "guide: $files files, $runs runs; the hello world ($code lines) showed $lines frames ($pictures pictures) without a Data.pak, the same from pkg-config linked and raw"
