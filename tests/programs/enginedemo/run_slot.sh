#!/usr/bin/env bash
# One menu button's demo run headless on a private copy of the device folder
# (so that runs in parallel never meet the single-instance lock), judged by
# its exit status and by the frames it showed: one --frame-hashes line per
# armlet call. Usage: run_slot.sh ENGINEDEMO DEVICE_DIR BUTTON FRAMES
set -euo pipefail
exe=$1 device=$2 button=$3 frames=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$device" "$work/device"
rm -f "$work/device/instance.lock"
"$exe" --headless --root "$work/device" --run-demo "$button" --frames "$frames" \
  --frame-hashes "$work/hashes.txt"
shown=$(grep -vc '^#' "$work/hashes.txt" || true)
[ "$shown" -eq "$frames" ] || { echo "expected $frames frames shown, got $shown"; exit 1; }
echo "button $button: $shown frames shown"
