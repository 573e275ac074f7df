#!/usr/bin/env bash
# hello-armlet's window carries its own title: started in a window (inside
# xvfb-run), it is found by exactly that title while it draws its frames.
# usage: check_window_title.sh PROGRAM DEVICE WORK TITLE
set -euo pipefail
program=$1 device=$2 work=$3 title=$4
rm -rf "$work"
mkdir -p "$work"
cp -r "$device" "$work/device"
rm -f "$work/device/instance.lock"
"$program" --window --root "$work/device" --frames 240 --frame-hashes "$work/frames.txt" \
           >"$work/out.txt" 2>&1 &
pid=$!
found=
for _ in $(seq 200); do
  if xdotool search --name "^${title}\$" >/dev/null 2>&1; then
    found=1
    break
  fi
  sleep 0.05
done
status=0
wait "$pid" || status=$?
frames=$(grep -c '^[0-9]' "$work/frames.txt" || true)
[ "$status" -eq 0 ] || { echo "FAIL: $program ended with status $status:"; cat "$work/out.txt"; exit 1; }
[ "$frames" -ge 200 ] || { echo "FAIL: $program drew $frames frames in its window"; exit 1; }
[ -n "$found" ] || { echo "FAIL: no window titled '$title' while $program ran"; exit 1; }
echo "a window titled '$title', $frames frames"
