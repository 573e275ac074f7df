#!/usr/bin/env bash
# Runs the Cortex-M7 firmware under qemu-system-arm (the mps2-an500 board)
# with the arguments given, as the desktop's enginedemo takes them, and
# exits with the firmware's exit status (0, 1 for a failure, 2 for a bad
# command line, 128 + N for a fault, docs/mcu.md). Files named on the
# command line (--input, --frame-hashes, --root) are the host's, relative
# to the current folder. Without --root the demo's device folder is
# device/ beside the firmware, as the desktop programs have theirs.
#
#   scripts/run-mcu.sh [--firmware IMAGE] [ARGS...]
#
# --firmware IMAGE, or TESSALO_FIRMWARE: the image to run (default:
#                   build-mcu/enginedemo.elf)
# TESSALO_ICOUNT    1: the virtual clock advances one nanosecond per
#                   instruction (-icount shift=0), so that the board's
#                   --stats line counts instructions
# TESSALO_TIMEOUT   seconds before a run that does not end is stopped (600)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
firmware=${TESSALO_FIRMWARE:-$here/build-mcu/enginedemo.elf}
if [ "${1:-}" = --firmware ]; then
  firmware=${2:?run-mcu.sh: --firmware needs an image}
  shift 2
fi
[ -f "$firmware" ] || { echo "run-mcu.sh: no firmware $firmware (build build-mcu/ first, docs/mcu.md)" >&2; exit 1; }

args=("$(basename "$firmware" .elf)")
root_given=0
for a in "$@"; do
  [ "$a" = --root ] && root_given=1
  args+=("$a")
done
if ((!root_given)) && [[ ${args[0]} == enginedemo* ]] && [ -d "$(dirname "$firmware")/device" ]; then
  args+=(--root "$(dirname "$firmware")/device")
fi

# The semihosting command line is the words joined by spaces: a word with a
# space is quoted, and a comma is doubled for qemu's option syntax.
config=enable=on,target=native
for a in "${args[@]}"; do
  case $a in
    *'"'*) echo "run-mcu.sh: an argument may not hold a double quote: $a" >&2; exit 2 ;;
    *' '*) a="\"$a\"" ;;
  esac
  config+=",arg=${a//,/,,}"
done

icount=()
[ "${TESSALO_ICOUNT:-0}" = 1 ] && icount=(-icount shift=0)
status=0
timeout "${TESSALO_TIMEOUT:-600}" qemu-system-arm -M mps2-an500 -nographic -monitor none \
  -serial none "${icount[@]}" -semihosting-config "$config" -kernel "$firmware" || status=$?
if [ "$status" -eq 124 ]; then
  echo "run-mcu.sh: the firmware did not end within ${TESSALO_TIMEOUT:-600} s; stopped" >&2
fi
exit "$status"
