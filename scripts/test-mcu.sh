#!/usr/bin/env bash
# The Cortex-M7 firmware (docs/mcu.md): installs what is missing (the
# arm-none-eabi compiler and libraries, qemu-system-arm), builds build-mcu/
# with the Data.pak of a native build, and runs under qemu-system-arm's
# mps2-an500, through scripts/run-mcu.sh:
#   - the sizes of the firmware against a board with 1 MiB of RAM and 2 MiB
#     of flash;
#   - demos 10 and 14, 200 frames, and the tour through the menu, every demo
#     and the key screen in display modes 0, 1 and 2, frame for frame against
#     the native enginedemo (the saved settings too);
#   - the command line's usage and a bad option, as the desktop's;
#   - a missing and a damaged archive: the desktop's report and exit status;
#   - faults on purpose: each named in its report, with a non-zero exit;
#   - examples/hello-armlet built as firmware against the board's installed
#     package (and the native one's content tools): its golden frames.
# The native reference is BUILD (default build/, configured and built here
# when missing). Exits non-zero on any failure.
#
#   scripts/test-mcu.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
ref=${1:-build}
jobs=${JOBS:-$(nproc)}

scripts/install-deps.sh build mcu
if [ ! -f "$ref/CMakeCache.txt" ]; then
  cmake -S . -B "$ref" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALO_TESTS=OFF -DTESSALO_BENCH=OFF >/dev/null
fi
echo "== $ref: x86-64 enginedemo, device folder and content tools"
cmake --build "$ref" -j"$jobs"
pak="$PWD/$ref/device/Program Files/Tessalo/Data.pak"

echo "== build-mcu: firmware for the Cortex-M7"
cmake -S . -B build-mcu -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-cortex-m7.cmake \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DTESSALO_MCU_PAK=$pak" >/dev/null
cmake --build build-mcu -j"$jobs"

work=build-mcu/test
rm -rf "$work"
mkdir -p "$work"
failed=0
fail() { echo "FAIL: $*"; failed=1; }
run_mcu() { TESSALO_TIMEOUT=300 scripts/run-mcu.sh "$@"; }

# ---- Sizes: RAM is static data, stacks and heap (all of it assigned by the
# linker script); flash is code, constants, Data.pak and the data's image.
read -r text data bss _ < <(arm-none-eabi-size build-mcu/enginedemo.elf | tail -1)
echo "== arm-none-eabi-size build-mcu/enginedemo.elf: text $text, data $data, bss $bss"
((data + bss <= 1048576)) || fail "data + bss is $((data + bss)) bytes, over 1 MiB of RAM"
((text + data <= 2097152)) || fail "text + data is $((text + data)) bytes, over 2 MiB of flash"
pak_bytes=$(stat -c %s "$pak")
pak_section=$(arm-none-eabi-size -A build-mcu/enginedemo.elf | awk '$1 == ".pak" {print $2}')
[ "$pak_section" = "$pak_bytes" ] || fail "the firmware's .pak section has ${pak_section:-no} bytes, Data.pak $pak_bytes"

# A private copy of the native device folder for one run.
device_copy() {
  rm -rf "$1"
  cp -r "$ref/device" "$1"
  rm -f "$1/instance.lock" "$1/Program Files/Tessalo/Tessalo.cfg"
}

# ---- Demos 10 and 14, as the acceptance runs them.
for demo in 10 14; do
  device_copy "$work/native-$demo"
  device_copy "$work/mcu-$demo"
  "$ref/enginedemo" --headless --root "$work/native-$demo" --run-demo "$demo" --frames 200 \
                    --frame-hashes "$work/native-$demo.hashes" 2>/dev/null
  run_mcu --root "$work/mcu-$demo" --run-demo "$demo" --frames 200 \
          --frame-hashes "$work/mcu-$demo.hashes" 2>"$work/mcu-$demo.err" ||
    fail "demo $demo: exit status $? ($(head -c 300 "$work/mcu-$demo.err"))"
  frames=$(grep -vc '^#' "$work/mcu-$demo.hashes" || true)
  if [ "$frames" -ne 200 ]; then
    fail "demo $demo: the firmware showed $frames frames, not 200"
  elif ! diff <(grep -v '^#' "$work/native-$demo.hashes") <(grep -v '^#' "$work/mcu-$demo.hashes") >/dev/null; then
    fail "demo $demo: frames differ from the native enginedemo's"
  else
    echo "demo $demo: 200 frames identical to the native enginedemo's"
  fi
done

# ---- The tour in the three display modes.
echo "== the tour, x86-64 enginedemo and the firmware under qemu-system-arm:"
bash tests/programs/enginedemo/compare_frames.sh "$ref/enginedemo" "$ref/device" "$work/tour" \
     scripts/run-mcu.sh || failed=1

# ---- Command line: the desktop's usage text and statuses.
"$ref/enginedemo" --help >"$work/native-help.txt"
status=0
run_mcu --help >"$work/mcu-help.txt" || status=$?
[ "$status" -eq 0 ] && cmp -s "$work/native-help.txt" "$work/mcu-help.txt" ||
  fail "--help: status $status, or the usage text differs from the desktop's"
status=0
run_mcu --frames x >/dev/null 2>"$work/mcu-bad.err" || status=$?
[ "$status" -eq 2 ] && grep -q '^usage: enginedemo' "$work/mcu-bad.err" ||
  fail "a bad option: status $status, not 2 with the usage line"
echo "command line: --help and a bad option as the desktop's"

# ---- A missing and a damaged archive: the desktop's report, status 1. The
# damaged one has its first byte 0xFF (enginedemo-damaged.elf links it so).
# The report is the message box's caption and text; the program's own notes
# after it ("enginedemo: ...") name folders of the machine it runs on.
report() { grep -v '^enginedemo[^:]*: ' "$1"; }
compare_report() {
  local name=$1 firmware=$2 native_status=0 mcu_status=0
  "$ref/enginedemo" --headless --root "$work/$name-native" --run-demo 10 --frames 20 \
                    2>"$work/$name-native.err" || native_status=$?
  TESSALO_FIRMWARE=build-mcu/$firmware run_mcu --root "$work/$name-mcu" --run-demo 10 \
                    --frames 20 2>"$work/$name-mcu.err" || mcu_status=$?
  if [ "$native_status" -ne 1 ] || [ "$mcu_status" -ne 1 ]; then
    fail "$name archive: exit status $native_status (desktop), $mcu_status (firmware), not 1"
  elif ! grep -q '^ERROR:' "$work/$name-native.err" ||
       ! diff <(report "$work/$name-native.err") <(report "$work/$name-mcu.err") >/dev/null; then
    fail "$name archive: the firmware's report differs from the desktop's:"
    diff <(report "$work/$name-native.err") <(report "$work/$name-mcu.err") | head -10
  else
    echo "$name archive: the desktop's report ($(sed -n 2p "$work/$name-mcu.err")), status 1"
  fi
}
device_copy "$work/missing-native"
device_copy "$work/missing-mcu"
rm "$work/missing-native/Program Files/Tessalo/Data.pak"
compare_report missing enginedemo-nopak.elf
device_copy "$work/damaged-native"
device_copy "$work/damaged-mcu"
printf '\377' | dd of="$work/damaged-native/Program Files/Tessalo/Data.pak" bs=1 seek=0 conv=notrunc status=none
compare_report damaged enginedemo-damaged.elf

# ---- Faults: KIND, the report's start, the exit status (128 + the signal a
# desktop process would get).
while read -r kind report status; do
  got=0
  TESSALO_FIRMWARE=build-mcu/fault_test.elf TESSALO_TIMEOUT=30 scripts/run-mcu.sh "$kind" \
    2>"$work/fault-$kind.err" || got=$?
  text=$(head -1 "$work/fault-$kind.err")
  if [ "$got" -ne "$status" ] || [[ $text != "fault: ${report//_/ } at address 0x"* ]]; then
    fail "fault $kind: status $got (not $status), report '$text'"
  else
    echo "fault $kind: $text (status $got)"
  fi
done <<'TABLE'
stack      stack_overflow_into_its_guard              139
flash      memory_protection_fault,_data_access       139
execute    memory_protection_fault,_instruction_fetch 139
unmapped   bus_fault,_data_access                     135
undefined  usage_fault,_undefined_instruction         132
divide     usage_fault,_divide_by_zero                136
TABLE

# ---- Your own armlet as firmware: examples/hello-armlet with the same
# toolchain file, against the board's package, its data made by the native
# package's tools.
echo "== examples/hello-armlet as firmware, against the installed board package"
cmake --install build-mcu --prefix "$PWD/$work/board" >/dev/null
cmake --install "$ref" --prefix "$PWD/$work/native" >/dev/null
cmake -S examples/hello-armlet -B "$work/hello" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-cortex-m7.cmake" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_PREFIX_PATH="$PWD/$work/board" \
      -DTESSALO_TOOLS="$PWD/$work/native/bin" >/dev/null
cmake --build "$work/hello" -j"$jobs" >/dev/null
ctest --test-dir "$work/hello" --output-on-failure || fail "hello-armlet's firmware frames"

if [ "$failed" -ne 0 ]; then
  echo "Cortex-M7 firmware: tests FAILED (runs kept in $work)"
  exit 1
fi
echo "Cortex-M7 firmware: all tests passed under qemu-system-arm in $(($(date +%s) - start)) s."
