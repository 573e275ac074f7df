#!/usr/bin/env bash
# The benchmark script in its smoke mode (bench/run_bench.py --smoke: a frame
# or two per row, tiny callgrind runs), so that it cannot rot between
# measuring sessions: it must run every step on BUILD's programs (and the
# Cortex-M7 firmware of MCU_BUILD), print every table and write every CSV
# row with figures that are numbers, with no step failed (a note), and the
# pictures of both engines side by side. The figures themselves mean nothing.
#
#   scripts/test-bench-smoke.sh BUILD [MCU_BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: test-bench-smoke.sh BUILD [MCU_BUILD]}
mcu=${2:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/bench-smoke.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== bench/run_bench.py --smoke on $build${mcu:+ and $mcu}"
start=$SECONDS
if ! python3 bench/run_bench.py --build "$build" --out "$work/pictures" --smoke \
     --csv "$work/bench.csv" ${mcu:+--mcu "$mcu"} >"$work/table.txt" 2>"$work/log.txt"; then
  tail -20 "$work/log.txt" >&2
  echo "bench/run_bench.py --smoke failed" >&2
  exit 1
fi

python3 - "$work" "${mcu:+mcu}" <<'PY'
import csv, os, sys

work, with_mcu = sys.argv[1], sys.argv[2] == "mcu"
table = open(os.path.join(work, "table.txt")).read()
rows = list(csv.reader(open(os.path.join(work, "bench.csv"), newline="")))
header = ["scene", "engine", "driver", "threads", "ms_per_frame", "instr_per_frame",
          "mpix_per_s", "instr_per_byte", "instr_per_pixel", "measured", "target", "met"]
faults = []
if not rows or rows[0] != header:
    faults.append("bench.csv: header %r, not %r" % (rows[:1], header))
by = {}
for r in rows[1:]:
    if len(r) != len(header):
        faults.append("bench.csv: a row of %d fields: %r" % (len(r), r))
        continue
    by.setdefault((r[0], r[1]), []).append(dict(zip(header, r)))


def number(row, field):
    try:
        float(row[field])
        return True
    except ValueError:
        return False


def expect(name, engine, fields, count=1, in_table=True):
    got = by.get((name, engine), [])
    if len(got) != count:
        faults.append("bench.csv: %d rows %s/%s, expected %d" % (len(got), name, engine, count))
    for row in got:
        for field in fields:
            if not number(row, field):
                faults.append("bench.csv: %s/%s %s is %r, not a number"
                              % (name, engine, field, row[field]))
    if in_table and not any(line.startswith("| " + name + " ") for line in table.splitlines()):
        faults.append("table: no row %s" % name)


# Our scenes (the host's --stats and callgrind), each beside the peer's three drivers.
scenes = ["torus knot (slot 10)", "textured cube (slot 7)", "house, sorted alpha (slot 12)",
          "forest (slot 14)", "A: textured knot", "A: textured knot, perspective", "B: flat knot",
          "C: textured quad", "quad flat", "quad affine", "quad perspective"]
for name in scenes:
    expect(name, "tessalo", ["ms_per_frame", "instr_per_frame"])
    expect(name, "peer", ["ms_per_frame"], count=3)
for name in ["floor: memcpy 153,600 bytes", "floor: bare present loop", "present, display mode 0"]:
    expect(name, "tessalo", ["ms_per_frame", "instr_per_frame", "mpix_per_s"])
for name in ["span: perspective, varying depth", "span: perspective, varying depth (SSE2)"]:
    got = by.get((name, "tessalo"), [])
    if len(got) != 1 or not number(got[0], "instr_per_pixel"):
        faults.append("bench.csv: no instructions per pixel for %s" % name)
# Every target beside its figure, said met or not met.
targets = [r for r in rows[1:] if len(r) == len(header) and r[1] == "target"]
if len(targets) < 6 or any(r[11] not in ("met", "not met") for r in targets):
    faults.append("bench.csv: targets %r" % targets)
if "| figure | measured | target | met |" not in table:
    faults.append("table: no targets table")
# Sortz against libbz2: a decode time of each sample, the first also counted.
for i, sample in enumerate(["text", "binary", "data", "png", "archive"]):
    for engine in ("tessalo", "libbz2"):
        expect("sortz: " + sample, engine, ["ms_per_frame"] + (["instr_per_byte"] if i == 0 else []),
               in_table=False)
    if not any(line.startswith("| %s |" % sample) for line in table.splitlines()):
        faults.append("table: no Sortz row %s" % sample)
if with_mcu:
    for name in ["menu", "torus knot (slot 10)", "forest (slot 14)", "A: textured knot",
                 "A: textured knot, perspective", "B: flat knot", "C: textured quad"]:
        expect(name, "tessalo-cortex-m7", ["ms_per_frame", "instr_per_frame"])
# A step that failed is a note under the tables.
faults += ["table: " + line for line in table.splitlines() if line.startswith("note:")]
# The pictures: ours, and ours beside the peer's, of every scene.
pictures = os.path.join(work, "pictures")
for scene in ["knot", "cube", "house", "forest", "knot-textured", "knot-perspective", "knot-flat",
              "quad-textured", "quad-flat", "quad-affine", "quad-perspective"]:
    for name in (scene + "-ours.png", scene + ".png"):
        path = os.path.join(pictures, name)
        if not os.path.exists(path) or open(path, "rb").read(8) != b"\x89PNG\r\n\x1a\n":
            faults.append("no picture %s" % name)
for fault in faults:
    print("bench smoke: " + fault)
if faults:
    sys.exit(1)
print("bench smoke: %d CSV rows, every table and picture" % (len(rows) - 1))
PY
echo "== bench smoke run: $((SECONDS - start)) s"
