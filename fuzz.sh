#!/usr/bin/env bash
# Fuzzing every reader of outside input: ./fuzz.sh [SECONDS] [TARGET...]
# Builds the libFuzzer targets with clang in build-fuzz/ (or FUZZ_BUILD=DIR;
# the whole project instrumented, AddressSanitizer and UndefinedBehavior-
# Sanitizer on), writes its seed corpora, then runs every target (or the ones
# named) for SECONDS each (default 60), all at once, and prints executions,
# edges covered and the outcome per target. Corpora grow in
# build-fuzz/fuzz/corpus/, crashes land in build-fuzz/fuzz/artifacts/.
# Exits 1 when a target failed, 3 when clang with libFuzzer cannot be had on
# this machine.
set -euo pipefail
cd "$(dirname "$0")"

seconds=${1:-60}
shift || true
build=${FUZZ_BUILD:-$PWD/build-fuzz}
out=$build/fuzz

fuzzer_links() {
  local dir
  dir=$(mktemp -d)
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
    >"$dir/t.cpp"
  local ok=1
  if command -v clang++ >/dev/null 2>&1 &&
    clang++ -fsanitize=fuzzer,address,undefined "$dir/t.cpp" -o "$dir/t" >/dev/null 2>&1; then
    ok=0
  fi
  rm -rf "$dir"
  return $ok
}

# The build's packages, clang and its runtime libraries (scripts/packages);
# a machine where clang cannot be installed skips fuzzing with exit status 3.
scripts/install-deps.sh build fuzz >/dev/null || true
if ! fuzzer_links; then
  echo "fuzz.sh: clang with -fsanitize=fuzzer is not available here; fuzz targets not run" >&2
  exit 3
fi

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
echo "== $build: configure and build the fuzz targets"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSALO_FUZZ=ON -DTESSALO_TESTS=ON -DTESSALO_BENCH=OFF -DTESSALO_WINDOW=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target fuzz_all >/dev/null

targets=("$@")
if ((${#targets[@]} == 0)); then
  mapfile -t targets <"$build/fuzz_targets.txt"
fi

rm -rf "$out/seeds"
ASAN_OPTIONS=detect_leaks=0 "$out/bin/fuzz_seeds" "$out/seeds" >/dev/null
mkdir -p "$out/logs"

for t in "${targets[@]}"; do
  mkdir -p "$out/corpus/$t" "$out/seeds/$t" "$out/artifacts/$t"
  extra=()
  d=$PWD/tests/fuzz/dict/${t#fuzz_}.dict
  [ -f "$d" ] && extra=(-dict="$d")
  # Welding is quadratic in the vertices: small meshes keep the pace up.
  [ "$t" = fuzz_mesh ] && extra+=(-max_len=8192)
  (
    rc=0
    "$out/bin/$t" "$out/corpus/$t" "$out/seeds/$t" "${extra[@]}" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -print_final_stats=1 \
      -artifact_prefix="$out/artifacts/$t/" >"$out/logs/$t.log" 2>&1 || rc=$?
    echo "$rc" >"$out/logs/$t.rc"
  ) &
done
wait

failed=0
printf '%-20s %12s %8s  %s\n' target executions edges outcome
for t in "${targets[@]}"; do
  log=$out/logs/$t.log
  rc=$(cat "$out/logs/$t.rc")
  # A target that fails on its first inputs prints no coverage line: the
  # row still shows, with "?".
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  edges=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2 || true)
  if [ "$rc" = 0 ]; then
    outcome=ok
  else
    failed=1
    artifact=$(grep -o "Test unit written to [^ ]*" "$log" | tail -1 | cut -d' ' -f5)
    outcome="FAILED (exit $rc) ${artifact:-see $log}"
  fi
  printf '%-20s %12s %8s  %s\n' "$t" "${execs:-?}" "${edges:-?}" "$outcome"
done
exit $failed
