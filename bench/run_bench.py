#!/usr/bin/env python3
"""The measuring half of ./bench.sh: runs our scenes through the real host
(enginedemo, headless), the fill-rate quad and the floors (bench_fill), the
peer (bench_peer, Mesa's OSMesa) per driver, and Sortz against libbz2
(bench_sortz); prints one table and optionally writes CSV."""
import argparse
import csv
import io
import os
import re
import statistics
import subprocess
import sys
import tempfile

ap = argparse.ArgumentParser()
ap.add_argument("--build", required=True)
ap.add_argument("--out", required=True)
ap.add_argument("--csv")
ap.add_argument("--callgrind", action="store_true")
ap.add_argument("--quick", action="store_true")
ap.add_argument("--smoke", action="store_true",
                help="a frame or two per row and tiny callgrind runs (the peer's and all but one "
                     "Sortz sample's left out): shows that every step runs and is read, in about "
                     "a minute; its figures mean nothing")
ap.add_argument("--mcu", help="build-mcu/ of the Cortex-M7 firmware: its own table (bench/mcu_bench.py)")
opt = ap.parse_args()

B = os.path.abspath(opt.build)
OUT = os.path.abspath(opt.out)
os.makedirs(OUT, exist_ok=True)
ROOT = os.path.join(B, "device")
PAK = os.path.join(ROOT, "Program Files", "Tessalo", "Data.pak")
DEMO = os.path.join(B, "enginedemo")
FILL = os.path.join(B, "bench", "scenes", "bench_fill")
PEER = os.path.join(B, "bench", "peer", "bench_peer")
SORTZ = os.path.join(B, "bench", "sortz", "bench_sortz")
STANDARD = os.path.join(B, "bench", "scenes", "bench_standard")
SMOKE = opt.smoke
REPEATS = 1 if opt.quick or SMOKE else 3
FRAMES = 2 if SMOKE else 60 if opt.quick else 300
NPROC = os.cpu_count() or 1

# name, slot, frames timed (after the warm-up), peer scene
SCENES = [
    ("torus knot (slot 10)", 10, FRAMES, "knot"),
    ("textured cube (slot 7)", 7, FRAMES, "cube"),
    ("house, sorted alpha (slot 12)", 12, FRAMES, "house"),
    ("forest (slot 14)", 14, FRAMES if SMOKE else 100 if opt.quick else 500, "forest"),
]
QUADS = [("quad flat", "flat", "quad-flat"), ("quad affine", "affine", "quad-affine"),
         ("quad perspective", "perspective", "quad-perspective")]
# The standard scenes that renderers are compared on (bench/scenes/standard_scenes.h):
# row name, scene (the same name for ours and the peer)
STANDARD_SCENES = [("A: textured knot", "knot-textured"),
                   ("A: textured knot, perspective", "knot-perspective"),
                   ("B: flat knot", "knot-flat"), ("C: textured quad", "quad-textured")]
# instructions: (Ir of 10 + 40) - (Ir of 10 + 10), / 30
ST_WARMUP, ST_FEW, ST_MANY = (1, 1, 2) if SMOKE else (10, 10, 40)
DRIVERS = [("llvmpipe", "1"), ("llvmpipe", str(NPROC)), ("softpipe", "1")]
WARMUP = 2 if SMOKE else 20  # frames before the timed ones (menu, start, first frames)
# callgrind: instructions of frames CG_FIRST..CG_FIRST+CG_SPAN
CG_FIRST, CG_SPAN = (2, 1) if SMOKE else (12, 40)
SHOT_FRAME = 2 if SMOKE else 40  # the frame saved side by side
# bench_fill: the two runs whose instructions are subtracted, and the frames timed
FILL_FEW, FILL_MANY = (1, 2) if SMOKE else (10, 50)
FILL_TIMED, QUAD_TIMED = (2, 2) if SMOKE else (2000, 1000)
PIXELS = 240 * 320


def per(a, b):
    """a / b, or None when either is missing or b is not above 0 (a smoke run's
    timings can be 0)."""
    return a / b if a is not None and b is not None and b > 0 else None


def f(v, fmt):
    return fmt % v if v is not None else "n/a"


def log(msg):
    print(msg, file=sys.stderr, flush=True)


def run(cmd, env=None, timeout=900):
    e = dict(os.environ)
    for k, v in (env or {}).items():
        if v is None:
            e.pop(k, None)
        else:
            e[k] = v
    p = subprocess.run(cmd, capture_output=True, text=True, env=e, timeout=timeout)
    return p.returncode, p.stdout, p.stderr


def callgrind_total(cmd, env=None, only=None):
    """Instructions of a whole run, or only inside the function named by only."""
    with tempfile.NamedTemporaryFile(suffix=".cg", delete=False) as f:
        out = f.name
    try:
        extra = ["--toggle-collect=" + only] if only else []
        rc, so, se = run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] + extra + cmd,
                         env, timeout=3600)
        m = re.search(r"Collected\s*:\s*(\d+)", se)
        if not m:
            raise RuntimeError("callgrind failed: " + se[-400:])
        return int(m.group(1))
    finally:
        os.unlink(out)


def demo_cmd(slot, frames, *extra):
    return [DEMO, "--headless", "--root", ROOT, "--run-demo", str(slot), "--frames", str(frames)] + list(extra)


def demo_ms(slot, frames):
    rc, so, se = run(demo_cmd(slot, frames, "--real-clock", "--stats"))
    m = re.search(r"timed (\d+) frames in ([\d.]+) ms", so + se)
    if not m:
        raise RuntimeError("enginedemo: no stats: " + (so + se)[-300:])
    return float(m.group(2))


def ours_scene(slot, frames):
    """Median over REPEATS of (time of WARMUP + frames) - (time of WARMUP), per frame."""
    per = []
    for _ in range(REPEATS):
        t1 = demo_ms(slot, WARMUP)
        t2 = demo_ms(slot, WARMUP + frames)
        per.append((t2 - t1) / frames)
    return statistics.median(per)


def ours_instr(slot):
    # Inside the armlet calls only (frame and present), as the --stats times;
    # the host's own work around each call is not the engine's.
    a = callgrind_total(demo_cmd(slot, CG_FIRST), only="ArmletMain*")
    b = callgrind_total(demo_cmd(slot, CG_FIRST + CG_SPAN), only="ArmletMain*")
    return (b - a) / CG_SPAN


def fill_run(mode, frames, *extra):
    rc, so, se = run([FILL, mode, str(frames), "--pak", PAK] + list(extra))
    m = re.search(r"ms_per_frame=([\d.]+) pixels=(\d+)", so)
    if rc != 0 or not m:
        raise RuntimeError("bench_fill %s: %s" % (mode, se[-300:]))
    return float(m.group(1)), int(m.group(2))


def fill_frames_run(frames):  # first frame + warm-up + timed, as bench_fill runs them
    return 1 + min(frames, 30) + frames


def fill_instr(mode):
    a = callgrind_total([FILL, mode, str(FILL_FEW), "--pak", PAK])
    b = callgrind_total([FILL, mode, str(FILL_MANY), "--pak", PAK])
    return (b - a) / (fill_frames_run(FILL_MANY) - fill_frames_run(FILL_FEW))


def standard_ms(scene):
    per, pixels = [], 0
    for _ in range(REPEATS):
        rc, so, se = run([STANDARD, scene, str(FRAMES)])
        m = re.search(r"ms_per_frame=([\d.]+) pixels=(\d+)", so)
        if rc != 0 or not m:
            raise RuntimeError("bench_standard %s: %s" % (scene, se[-300:]))
        per.append(float(m.group(1)))
        pixels = int(m.group(2))
    return statistics.median(per), pixels


def standard_instr(cmd, env=None):
    """Whole-process instructions per frame of a standard scene, ours or the peer's:
    the difference of two runs with ST_WARMUP frames first, over ST_MANY - ST_FEW frames."""
    few = callgrind_total(cmd(ST_FEW), env)
    many = callgrind_total(cmd(ST_MANY), env)
    return (many - few) / (ST_MANY - ST_FEW)


def peer_env(driver, threads):
    # llvmpipe's own default (one thread per processor) when no count is set.
    return {"GALLIUM_DRIVER": driver, "LP_NUM_THREADS": None if threads == str(NPROC) else threads}


def peer_ms(scene, driver, threads, frames):
    per, fmt = [], "?"
    for _ in range(REPEATS):
        rc, so, se = run([PEER, scene, str(frames), "--pak", PAK], peer_env(driver, threads))
        m = re.search(r"ms_per_frame=([\d.]+) format=(\S+) renderer=(\S+)", so)
        if rc != 0 or not m:
            raise RuntimeError("bench_peer %s: %s" % (scene, (se or so)[-300:]))
        per.append(float(m.group(1)))
        fmt = m.group(2)
        rend = m.group(3)
    if driver.lower() not in rend.lower():
        raise RuntimeError("asked for %s, Mesa gave %s" % (driver, rend))
    return statistics.median(per), fmt


def peer_instr(scene):
    # The timed frames only (bench_peer toggles collection around them), with
    # llvmpipe drawing in the calling thread (LP_NUM_THREADS=0): the same work
    # as one worker thread, where callgrind can see it.
    env = {"GALLIUM_DRIVER": "llvmpipe", "LP_NUM_THREADS": "0"}
    frames = 10
    with tempfile.NamedTemporaryFile(suffix=".cg", delete=False) as f:
        out = f.name
    try:
        rc, so, se = run(["valgrind", "--tool=callgrind", "--collect-atstart=no",
                          "--callgrind-out-file=" + out, PEER, scene, str(frames), "--pak", PAK],
                         env, timeout=3600)
    finally:
        os.unlink(out)
    m = re.search(r"Collected\s*:\s*(\d+)", se)
    if not m:
        raise RuntimeError("callgrind failed: " + se[-400:])
    return int(m.group(1)) / frames


rows = []      # table rows (dicts)
csvrows = []   # scene,engine,driver,threads,ms_per_frame,instr_per_frame,mpix_per_s[,instr_per_byte
               # [,instr_per_pixel]]; target rows (engine "target"): measured,target,met at the end
notes = []
peer_ok = os.path.exists(PEER)
if not peer_ok:
    notes.append("peer not built: libosmesa6-dev missing (bench.sh installs it)")
peer_format = None


def add_peer(name, scene, ours_ms, pixels=None, instr_of=None):
    cells = {}
    instr = None
    if peer_ok and instr_of is not None and not SMOKE:
        try:
            instr = instr_of()
        except Exception as e:  # noqa: BLE001
            notes.append("%s: peer callgrind: %s" % (name, e))
    elif peer_ok and opt.callgrind:
        try:
            instr = peer_instr(scene)
        except Exception as e:  # noqa: BLE001
            notes.append("%s: peer callgrind: %s" % (name, e))
    for driver, threads in DRIVERS:
        key = "%s/%s" % (driver, threads)
        if not peer_ok:
            cells[key] = None
            continue
        try:
            ms, fmt = peer_ms(scene, driver, threads, FRAMES)
            global peer_format
            peer_format = fmt
            cells[key] = ms
            mpix = per(pixels / 1000.0, ms) if pixels else None
            csvrows.append([name, "peer", driver, threads, "%.4f" % ms,
                            "%.0f" % instr if (instr and key == "llvmpipe/1") else "",
                            "%.1f" % mpix if mpix else ""])
        except Exception as e:  # noqa: BLE001
            cells[key] = None
            notes.append("%s, %s: %s" % (name, key, e))
    return cells, instr


def shot_frame(scene):
    # the forest's first trees come later
    return 120 if scene == "forest" and not SMOKE else SHOT_FRAME


def side_by_side(name, ours_png, scene):
    if not peer_ok:
        return
    run([PEER, scene, "1", "--pak", PAK, "--shot-frame", str(shot_frame(scene)), "--png",
         os.path.join(OUT, name + ".png"), "--beside", ours_png], peer_env("llvmpipe", "1"))


# ---- our scenes, the peer's, pictures ----------------------------------------------
for name, slot, frames, scene in SCENES:
    log("scene: " + name)
    ms = ours_scene(slot, frames)
    instr = ours_instr(slot)
    shot = os.path.join(OUT, scene + "-ours.png")
    # Our frame N is the peer's frame N - 2: the menu frame and the tap come first.
    run(demo_cmd(slot, shot_frame(scene) + 2, "--shot", shot))
    side_by_side(scene, shot, scene)
    csvrows.append([name, "tessalo", "", "1", "%.4f" % ms, "%.0f" % instr, ""])
    cells, pinstr = add_peer(name, scene, ms)
    rows.append(dict(name=name, ms=ms, instr=instr, peer=cells, pinstr=pinstr, pix=None))

# ---- the standard scenes, ours and the peer's, both counted whole-process -------------
for name, scene in STANDARD_SCENES:
    log("scene: " + name)
    ms, pixels = standard_ms(scene)
    instr = standard_instr(lambda n: [STANDARD, scene, str(n), "--warmup", str(ST_WARMUP)])
    shot = os.path.join(OUT, scene + "-ours.png")
    # Our frame N (0 first) is the picture the peer takes after N + 1 frames.
    run([STANDARD, scene, "1", "--warmup", str(SHOT_FRAME), "--png", shot,
         "--shot-frame", str(SHOT_FRAME - 1)])
    side_by_side(scene, shot, scene)
    csvrows.append([name, "tessalo", "", "1", "%.4f" % ms, "%.0f" % instr,
                    f(per(pixels / 1000.0, ms), "%.1f")])
    peer_cmd = lambda n, s=scene: [PEER, s, str(n), "--warmup", str(ST_WARMUP), "--count-all",
                                   "--pak", PAK]
    cells, pinstr = add_peer(name, scene, ms, pixels, instr_of=lambda c=peer_cmd: standard_instr(
        c, {"GALLIUM_DRIVER": "llvmpipe", "LP_NUM_THREADS": "1"}))
    rows.append(dict(name=name, ms=ms, instr=instr, peer=cells, pinstr=pinstr, pix=None))

log("fill rate and floors")
present_instr = fill_instr("present")
present_ms = statistics.median(fill_run("present", FILL_TIMED)[0] for _ in range(REPEATS))
for name, mode, scene in QUADS:
    log("scene: " + name)
    ms = statistics.median(fill_run(mode, QUAD_TIMED)[0] for _ in range(REPEATS))
    shot = os.path.join(OUT, scene + "-ours.png")
    _, pixels = fill_run(mode, 1, "--png", shot)
    instr = fill_instr(mode)
    side_by_side(scene, shot, scene)
    csvrows.append([name, "tessalo", "", "1", "%.4f" % ms, "%.0f" % instr,
                    f(per(pixels / 1000.0, ms), "%.1f")])
    cells, pinstr = add_peer(name, scene, ms, pixels)
    rows.append(dict(name=name, ms=ms, instr=instr, peer=cells, pinstr=pinstr, pix=pixels,
                     span=(instr - present_instr) / pixels))

# ---- perspective spans with varying depth: the wall alone, per pixel written ----------
SPAN_NAME = "span: perspective, varying depth"
span_ipp = {}
for label, extra in (("", []), ("SSE2", ["--sse2"])):
    log("scene: %s %s" % (SPAN_NAME, label))
    _, wall_pixels = fill_run("wall", 1, *extra)
    wall = lambda n, e=extra: callgrind_total([FILL, "wall", str(n), "--pak", PAK] + e,
                                              only="*DrawWall*")
    span_ipp[label] = ((wall(FILL_MANY) - wall(FILL_FEW)) /
                       (fill_frames_run(FILL_MANY) - fill_frames_run(FILL_FEW)) / wall_pixels)
    ms = statistics.median(fill_run("wall", QUAD_TIMED, *extra)[0] for _ in range(REPEATS))
    csvrows.append([SPAN_NAME + (" (%s)" % label if label else ""), "tessalo", "", "1",
                    "%.4f" % ms, "", f(per(wall_pixels / 1000.0, ms), "%.1f"), "",
                    "%.2f" % span_ipp[label]])

floors = []
for name, mode in (("floor: memcpy 153,600 bytes", "memcpy"),
                   ("floor: bare present loop", "bareloop"),
                   ("present, display mode 0", "present")):
    ms = present_ms if mode == "present" else statistics.median(
        fill_run(mode, FILL_TIMED)[0] for _ in range(REPEATS))
    instr = present_instr if mode == "present" else fill_instr(mode)
    floors.append((name, ms, instr))
    csvrows.append([name, "tessalo", "", "1", "%.5f" % ms, "%.0f" % instr,
                    f(per(PIXELS / 1000.0, ms), "%.1f")])

# ---- Sortz against libbz2 ------------------------------------------------------------
# Both decoders side by side in one run of bench_sortz: the time of one decode of
# each sample (median of the repetitions), and the instructions of one decode
# (callgrind, inside the two decode functions only) per byte of the sample.
SORTZ_SAMPLES = ["text", "binary", "data", "png", "archive"]
SORTZ_SPEED_TARGET, SORTZ_INSTR_TARGET = 0.9, 1.5  # at least, at most (Sortz / libbz2)
log("Sortz against libbz2")
sortz = {}
sortz_env = {"TESSALO_BENCH_DATA": os.path.join(B, "data"), "TESSALO_BENCH_PAK": PAK,
             "TESSALO_BENCH_FILES": None}
rc, so, se = run([SORTZ, "--benchmark_format=csv",
                  "--benchmark_min_time=%s" % ("0.001" if SMOKE else "0.3"),
                  "--benchmark_repetitions=%d" % REPEATS, "--benchmark_report_aggregates_only=true"],
                 sortz_env, timeout=1800)
if rc != 0 or "name," not in so:
    notes.append("bench_sortz failed: " + (se or so)[-300:])
for r in csv.DictReader(io.StringIO(so[so.find("name,"):] if "name," in so else "")):
    name = r["name"].strip('"')
    if name.endswith("_median"):  # with repetitions; one run (--quick) has the plain row
        name = name[:-len("_median")]
    elif re.search(r"_(mean|stddev|cv)$", name):
        continue
    kind, sample = name.split("/")
    size = lambda k: "%d" % float(r[k]) if r.get(k) else "?"
    s = sortz.setdefault(sample, {"input": size("input"), "bzip2": size("bzip2"),
                                  "sortz": size("sortz")})
    s[kind] = float(r["bytes_per_second"] or 0) / 1e6
    ms = float(r["cpu_time"]) * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[r.get("time_unit") or "ms"]
    s[kind + " ms"] = ms


def sortz_instr(sample):
    """Instructions per byte of one decode of sample: (Sortz, libbz2, bytes)."""
    with tempfile.NamedTemporaryFile(suffix=".cg", delete=False) as fh:
        out = fh.name
    try:
        rc, so, se = run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
                          "--toggle-collect=*CountedDecode*", SORTZ, "--count", sample],
                         sortz_env, timeout=3600)
        m = re.search(r"bytes=(\d+) sortz=ok bzip2=ok", so)
        if rc != 0 or not m:
            raise RuntimeError("bench_sortz --count %s: %s" % (sample, (se or so)[-300:]))
        rc, ann, se = run(["callgrind_annotate", "--inclusive=yes", out])
    finally:
        os.unlink(out)
    cost = {"bytes": int(m.group(1))}
    for fn in ("SortzCountedDecode", "Bzip2CountedDecode"):
        c = re.search(r"^\s*([\d,]+)\s.*\b%s\(" % fn, ann, re.M)
        if not c:
            raise RuntimeError("callgrind_annotate: no %s" % fn)
        cost[fn] = int(c.group(1).replace(",", "")) / int(m.group(1))
    return cost["SortzCountedDecode"], cost["Bzip2CountedDecode"], cost["bytes"]


for sample in SORTZ_SAMPLES:
    s = sortz.get(sample)
    if s is None:
        notes.append("Sortz sample %s: not measured on this machine" % sample)
        continue
    try:
        # A smoke run counts the first sample only (each count takes seconds).
        if not SMOKE or sample == SORTZ_SAMPLES[0]:
            s["instr"], s["bz instr"], bytes_ = sortz_instr(sample)
            s["input"] = "%d" % bytes_
    except Exception as e:  # noqa: BLE001
        notes.append("Sortz sample %s: %s" % (sample, e))
    name = "sortz: " + sample
    for engine, kind, ik in (("tessalo", "SortzDecode", "instr"), ("libbz2", "Bzip2Decode", "bz instr")):
        csvrows.append([name, engine, "", "1", "%.4f" % s[kind + " ms"] if kind + " ms" in s else "",
                        "", "", "%.1f" % s[ik] if ik in s else ""])

# ---- the table -----------------------------------------------------------------------
hdr = ("scene", "ours ms", "ours fps", "ours Minstr", "lp-1 ms", "lp-%d ms" % NPROC, "soft ms",
       "lp-1/ours", "lp-%d/ours" % NPROC, "soft/ours", "lp-1 Minstr", "Mpix/s", "instr/pix")
lines = []
for r in rows:
    p = r["peer"]
    l1, ln, sp = p.get("llvmpipe/1"), p.get("llvmpipe/%d" % NPROC), p.get("softpipe/1")
    ratio = lambda x: f(per(x, r["ms"]), "%.1fx")
    mpix = f(per(r["pix"] / 1000.0, r["ms"]), "%.0f") if r["pix"] else ""
    if r["pix"] and per(1.0, l1):
        mpix += " (lp-1 %.0f)" % (r["pix"] / l1 / 1000.0)
    ipp = "%.2f (span %.2f)" % (r["instr"] / r["pix"], r["span"]) if r["pix"] else ""
    lines.append((r["name"], "%.3f" % r["ms"], f(per(1000.0, r["ms"]), "%.0f"),
                  "%.2f" % (r["instr"] / 1e6), f(l1, "%.3f"),
                  f(ln, "%.3f"), f(sp, "%.3f"), ratio(l1), ratio(ln), ratio(sp),
                  f(r["pinstr"] / 1e6 if r["pinstr"] else None, "%.2f"), mpix, ipp))
for name, ms, instr in floors:
    lines.append((name, "%.4f" % ms, "", "%.3f" % (instr / 1e6), "", "", "", "", "", "", "",
                  f(per(PIXELS / 1000.0, ms), "%.0f"), "%.2f" % (instr / PIXELS)))
widths = [max(len(str(x[i])) for x in [hdr] + lines) for i in range(len(hdr))]
fmtline = lambda x: "| " + " | ".join(str(v).ljust(widths[i]) for i, v in enumerate(x)) + " |"
if SMOKE:
    print("smoke run (--smoke): a frame or two per row, to show every step runs; "
          "the figures mean nothing")
print("Tessalo against Mesa OSMesa, 240 x 320, %s" %
      ("peer colour buffer RGB565" if peer_format == "565" else
       "peer colour buffer 32-bit RGBA" if peer_format else "no peer"))
print("ms = median ms per frame (%d runs; ours: the armlet call, frame and present, as the host's "
      "--stats times it), Minstr = million instructions per frame (callgrind); "
      "lp-N = llvmpipe with N threads, soft = softpipe" % REPEATS)
print(fmtline(hdr))
print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
for x in lines:
    print(fmtline(x))
pres = floors[2]
bare = floors[1]
print("present / bare loop: %s time, %s instructions" % (f(per(pres[1], bare[1]), "%.2fx"),
                                                       f(per(pres[2], bare[2]), "%.2fx")))
print("%s: %.2f instructions per pixel (the processor's own groups), %.2f with the SSE2 groups"
      % (SPAN_NAME, span_ipp[""], span_ipp["SSE2"]))

# ---- every target beside its figure ---------------------------------------------------
# (row, figure, value, target, met); speeds are the peer's ms over ours.
INSTR_TARGETS = {"A: textured knot": 1.8e6, "A: textured knot, perspective": 2.2e6,
                 "B: flat knot": 1.2e6, "C: textured quad": 0.9e6}
targets = []
by_name = {r["name"]: r for r in rows}
lpn = "llvmpipe/%d" % NPROC


def speed_target(name, key, least):
    r = by_name[name]
    peer = r["peer"].get(key)
    value = per(peer, r["ms"])
    targets.append((name, "speed against %s" % key, f(value, "%.2fx"), ">= %gx" % least,
                    value is not None and value >= least))


for name, limit in INSTR_TARGETS.items():
    value = by_name[name]["instr"]
    targets.append((name, "instructions per frame", "%.0f" % value, "<= %.0f" % limit,
                    value <= limit))
    speed_target(name, "llvmpipe/1", 4)
    speed_target(name, lpn, 2)
speed_target("quad perspective", lpn, 2)
targets.append((SPAN_NAME, "instructions per pixel", "%.2f" % span_ipp[""], "<= 12",
                span_ipp[""] <= 12))
print()
print("| figure | measured | target | met |")
print("|---|---|---|---|")
for name, what, value, target, met in targets:
    print("| %s: %s | %s | %s | %s |" % (name, what, value, target, "met" if met else "not met"))
    csvrows.append([name, "target", what, "", "", "", "", "", "", value, target,
                    "met" if met else "not met"])
print()
print("Sortz against libbz2 (bzip2 -9 of the whole sample): one decode of each sample, "
      "median of %d runs; instr/B = instructions per decoded byte (callgrind)" % REPEATS)
print("| sample | input bytes | sortz bytes | bzip2 -9 bytes | sortz dec ms | bzip2 dec ms | speed (>= %.1fx) "
      "| sortz instr/B | bzip2 instr/B | instr (<= %.1fx) | sortz enc MB/s | bzip2 enc MB/s |"
      % (SORTZ_SPEED_TARGET, SORTZ_INSTR_TARGET))
print("|---|---|---|---|---|---|---|---|---|---|---|---|")
for sample, s in sortz.items():
    sms, bms = s.get("SortzDecode ms"), s.get("Bzip2Decode ms")
    speed = bms / sms if sms and bms else None
    instr = s["instr"] / s["bz instr"] if s.get("instr") and s.get("bz instr") else None
    met = lambda ok: "met" if ok else "not met"
    print("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %.1f | %.1f |" % (
        sample, s["input"], s["sortz"], s["bzip2"], f(sms, "%.3f"), f(bms, "%.3f"),
        f(speed, "%.2fx ") + (met(speed >= SORTZ_SPEED_TARGET) if speed else ""),
        f(s.get("instr"), "%.1f"), f(s.get("bz instr"), "%.1f"),
        f(instr, "%.2fx ") + (met(instr <= SORTZ_INSTR_TARGET) if instr else ""),
        s.get("SortzEncode", 0), s.get("Bzip2Encode", 0)))
if opt.mcu:
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import mcu_bench
    mcu_bench.print_table(os.path.abspath(opt.mcu), log, csvrows, smoke=SMOKE)
for n in notes:
    print("note: " + n)
print("pictures (ours left, peer right): " + OUT)

if opt.csv:
    with open(opt.csv, "w", newline="") as fh:
        w = csv.writer(fh)
        header = ["scene", "engine", "driver", "threads", "ms_per_frame", "instr_per_frame",
                  "mpix_per_s", "instr_per_byte", "instr_per_pixel", "measured", "target",
                  "met"]
        w.writerow(header)
        w.writerows(r + [""] * (len(header) - len(r)) for r in csvrows)
