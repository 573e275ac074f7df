#!/usr/bin/env bash
# The window under a window manager without full-screen support (twm),
# driven from the keyboard as a user would (xdotool, XTEST): Alt+Enter twice
# brings the window back to its place and size; a click starts a demo,
# Escape leaves it for the menu and Escape in the menu ends the program with
# status 0, both recorded as the taps they are; the scale and full screen
# are remembered; the window destroyed from outside ends as a close with its
# outputs written. Usage: window_manager.sh ENGINEDEMO DEVICE_DIR (inside
# xvfb-run, with twm and xdotool installed).
set -euo pipefail
exe=$1
work=$(mktemp -d)
manager=
trap 'kill $manager 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cp -r "$2" "$work/device"
rm -f "$work/device/instance.lock"

twm >/dev/null 2>&1 &
manager=$!
sleep 0.5

geometry() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
  /^ *Width/ {w=$2} /^ *Height/ {h=$2} END {print x, y, w, h}'; }
# The geometry once it has stopped changing (the same over 0.3 s, at most 5 s).
settled() {
  local last now same=0
  last=$(geometry "$1")
  for _ in $(seq 50); do
    sleep 0.1
    now=$(geometry "$1")
    if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; fi
    last=$now
    [ "$same" -ge 3 ] && break
  done
  echo "$last"
}
window_of() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "Tessalo Demo" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.1
  done
  fail "no window appeared"
}

"$exe" --root "$work/device" --frames 100000 --record "$work/record.txt" \
  --frame-hashes "$work/hashes.txt" --scale 2 &
program=$!
id=$(window_of)
placed=$(settled "$id")
xdotool windowfocus --sync "$id" 2>/dev/null || true
xdotool key alt+Return
sleep 0.3
full=$(settled "$id")
screen=$(xdpyinfo 2>/dev/null | awk '/dimensions:/ {print $2}' || true)
read -r fx fy fw fh <<<"$full"
[ "$fx $fy" = "0 0" ] || fail "full screen is not at the corner: $full"
[ -z "$screen" ] || [ "${fw}x$fh" = "$screen" ] || fail "full screen $full does not cover $screen"
xdotool key alt+Return
sleep 0.3
back=$(settled "$id")
[ "$back" = "$placed" ] || fail "after Alt+Enter twice the window is at $back, not $placed"
echo "full screen and back: $placed -> $full -> $back"

# Demo 10 by a click on its button (x 172, y 98 + 9 in the picture, scale 2).
read -r wx wy _ _ <<<"$placed"
xdotool mousemove $((wx + 172 * 2)) $((wy + 107 * 2)) click 1
sleep 1
xdotool key Escape   # the demo back to the menu
sleep 1
xdotool key Escape   # the menu: the program ends
status=0
for _ in $(seq 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$program" 2>/dev/null; then
  kill "$program"
  fail "Escape in the menu did not end the program"
fi
wait "$program" || status=$?
[ "$status" -eq 0 ] || fail "ended with status $status"
frames=$(grep -vc '^#' "$work/hashes.txt")
[ "$frames" -gt 60 ] || fail "only $frames frames shown"
taps=$(grep -c ' down 120 272$' "$work/record.txt" || true)
[ "$taps" -eq 2 ] || fail "$taps leaving taps recorded, not 2"
grep -q ' quit$' "$work/record.txt" && fail "the program was quit, not left from the menu"
# Headless, the record ends the program by itself after the same frames.
"$exe" --root "$work/device" --headless --input "$work/record.txt" --frame-hashes "$work/replay.txt"
[ "$(grep -vc '^#' "$work/replay.txt")" -eq "$frames" ] || fail "the replay did not end where the window did"
grep -q '^fullscreen 0$' "$work/device/window.cfg" || fail "window.cfg: $(cat "$work/device/window.cfg")"
grep -q '^scale 2$' "$work/device/window.cfg" || fail "window.cfg: $(cat "$work/device/window.cfg")"
echo "Escape: demo -> menu -> end (status 0, $frames frames, replayed headless)"

# Full screen remembered: the next start (no --fullscreen) covers the screen.
"$exe" --root "$work/device" --fullscreen --frames 30 >/dev/null 2>&1
grep -q '^fullscreen 1$' "$work/device/window.cfg" || fail "full screen not remembered"
"$exe" --root "$work/device" --frames 100000 --frame-hashes "$work/closed.txt" 2>"$work/closed.err" &
program=$!
id=$(window_of)
sleep 0.3
read -r fx fy _ _ <<<"$(settled "$id")"
[ "$fx $fy" = "0 0" ] || fail "the remembered full screen was not taken"
# Destroyed from outside: a close, outputs written, status 0.
xdotool windowclose "$id"
status=0
wait "$program" || status=$?
[ "$status" -eq 0 ] || fail "the window destroyed from outside ended with status $status"
[ "$(grep -vc '^#' "$work/closed.txt")" -gt 5 ] || fail "no frame hashes written after the close"
grep -q "^$(basename "$exe"): the window was destroyed from outside; ending as a close$" "$work/closed.err" ||
  fail "not said: $(cat "$work/closed.err")"
echo "remembered full screen, and the window destroyed from outside ended as a close"
