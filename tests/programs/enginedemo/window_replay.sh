#!/usr/bin/env bash
# A window session (under a virtual X server) recorded with --record and
# replayed headless with --input shows the same frames, frame-rate digits
# included. Usage: window_replay.sh ENGINEDEMO DEVICE_DIR (run inside xvfb-run).
set -euo pipefail
exe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$2" "$work/device"
rm -f "$work/device/instance.lock"
printf '1 tap 10 300\n5 key 38\n9 move 3 4\n' > "$work/script.txt"
"$exe" --root "$work/device" --input "$work/script.txt" --record "$work/record.txt" \
  --frames 40 --shots "$work/window" --every 1
grep -q ' tick ' "$work/record.txt" || { echo "no tick steps recorded"; exit 1; }
"$exe" --root "$work/device" --headless --tick-ms 1 --input "$work/record.txt" \
  --shots "$work/replay" --every 1
for shot in "$work"/window/frame-*.png; do
  name=$(basename "$shot")
  cmp -s "$shot" "$work/replay/$name" || { echo "frame $name differs"; exit 1; }
done
count=$(ls "$work"/window | wc -l)
[ "$count" -eq 40 ] || { echo "expected 40 window frames, got $count"; exit 1; }
echo "40 window frames replayed headless identically"
