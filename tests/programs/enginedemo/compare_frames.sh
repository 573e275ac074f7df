#!/usr/bin/env bash
# Runs the tour (tour.input: the menu, every demo, the key screen, Exit) with
# two enginedemo builds, headless, in each of the three frame-buffer layouts,
# and compares their frame hashes frame for frame, the exit statuses and the
# settings file the key screen saved. The other program's command may start
# with an emulator (qemu-arm for the 32-bit ARM build).
#
# usage: compare_frames.sh REFERENCE_ENGINEDEMO DEVICE_DIR WORK_DIR [EMULATOR...] OTHER_ENGINEDEMO
set -u
reference=$1 device=$2 work=$3
shift 3
other=("$@")
here=$(cd "$(dirname "$0")" && pwd)
tour=$here/tour.input
settings="Program Files/Tessalo/Tessalo.cfg"

[ -x "$reference" ] || { echo "FAIL: no reference program $reference"; exit 1; }
[ -f "$device/registry.txt" ] || { echo "FAIL: no device folder $device"; exit 1; }
rm -rf "$work"
mkdir -p "$work"
# What is said is kept in WORK_DIR/summary.txt too.
say() { echo "$*" | tee -a "$work/summary.txt"; }

# run NAME MODE PROGRAM...: the tour on a private copy of the device folder.
run() {
  local name=$1 mode=$2
  shift 2
  local root=$work/$name
  cp -r "$device" "$root"
  rm -f "$root/instance.lock" "$root/$settings"
  "$@" --headless --root "$root" --display-mode "$mode" --input "$tour" \
       --frame-hashes "$work/$name.hashes" >"$work/$name.out" 2>"$work/$name.err"
  echo $?
}

failed=0 frames=0
for mode in 0 1 2; do
  status_ref=$(run "reference-$mode" "$mode" "$reference")
  status_other=$(run "other-$mode" "$mode" "${other[@]}")
  ref=$work/reference-$mode.hashes oth=$work/other-$mode.hashes
  if [ "$status_ref" != 0 ] || [ "$status_other" != 0 ]; then
    say "FAIL: display mode $mode: exit status $status_ref (reference), $status_other (other)"
    sed -n 1,5p "$work/reference-$mode.err" "$work/other-$mode.err"
    failed=1
    continue
  fi
  count=$(grep -vc '^#' "$ref")
  distinct=$(grep -v '^#' "$ref" | awk '{print $2}' | sort -u | wc -l)
  if [ "$count" -lt 2800 ] || [ "$distinct" -lt 1000 ]; then
    say "FAIL: display mode $mode: the tour showed $count frames, $distinct different ones"
    failed=1
  fi
  if ! cmp -s "$ref" "$oth"; then
    say "FAIL: display mode $mode: frames differ; first differences (CALLS HASH):"
    diff "$ref" "$oth" | sed -n 1,10p | tee -a "$work/summary.txt"
    failed=1
  elif ! cmp -s "$work/reference-$mode/$settings" "$work/other-$mode/$settings"; then
    say "FAIL: display mode $mode: the saved settings differ"
    failed=1
  else
    say "display mode $mode: $count frames identical ($distinct different pictures), settings identical"
    frames=$((frames + count))
  fi
done
if [ "$failed" -ne 0 ]; then
  say "frame comparison FAILED (runs kept in $work)"
  exit 1
fi
say "frame comparison: $frames frames identical in 3 display modes"
