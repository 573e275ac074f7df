"""The Cortex-M7 rows of ./bench.sh: the firmware of build-mcu/ under
qemu-system-arm's mps2-an500 with -icount shift=0, where the virtual clock
advances one nanosecond per instruction, so the board's core-clock
nanoseconds are Thumb-2 instructions. Each figure is the difference of two
runs of different lengths, over the frames between them: for the menu and
the demos the armlet calls as the board's --stats line times them (the call,
frame and present; not the emulator's picture hashing), for the standard
scenes the whole run of bench_standard, as callgrind counts them on the
desktop. The frame rate at 600 MHz takes one instruction a cycle; the SPI
column is the time a 240 x 320 x 16-bit frame takes on a 62.5 MHz link."""
import os
import re
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
RUN = os.path.join(HERE, "..", "scripts", "run-mcu.sh")
CORE_HZ = 600e6
SPI_HZ = 62.5e6
SPI_MS = 240 * 320 * 16 / SPI_HZ * 1000.0
FIRST, SPAN = 12, 40               # demos: calls FIRST+1..FIRST+SPAN
ST_WARMUP, ST_FEW, ST_MANY = 10, 10, 40

# row name, what runs: ("demo", slot or None for the menu) or ("standard", scene)
ROWS = [("menu", ("demo", None)),
        ("torus knot (slot 10)", ("demo", 10)),
        ("forest (slot 14)", ("demo", 14)),
        ("A: textured knot", ("standard", "knot-textured")),
        ("A: textured knot, perspective", ("standard", "knot-perspective")),
        ("B: flat knot", ("standard", "knot-flat")),
        ("C: textured quad", ("standard", "quad-textured"))]


def _run(firmware, args):
    env = dict(os.environ, TESSALO_FIRMWARE=firmware, TESSALO_ICOUNT="1")
    p = subprocess.run([RUN] + args, capture_output=True, text=True, env=env, timeout=1800)
    if p.returncode != 0:
        raise RuntimeError("%s %s: status %d: %s" % (os.path.basename(firmware), " ".join(args),
                                                     p.returncode, p.stderr[-300:]))
    return p.stdout


def _demo_ns(build, slot, frames):
    args = ["--frames", str(frames), "--stats"] + (["--run-demo", str(slot)] if slot else [])
    out = _run(os.path.join(build, "enginedemo.elf"), args)
    m = re.search(r"board: timed (\d+) frames in (\d+) ns", out)
    if not m or int(m.group(1)) != frames - 1:
        raise RuntimeError("enginedemo.elf: no board stats: " + out[-300:])
    return int(m.group(2))


def _standard_ns(build, scene, frames):
    out = _run(os.path.join(build, "bench_standard.elf"),
               [scene, str(frames), "--warmup", str(ST_WARMUP)])
    m = re.search(r"board: the run took (\d+) ns", out)
    if not m:
        raise RuntimeError("bench_standard.elf: no run time: " + out[-300:])
    return int(m.group(1))


def instructions(build, what, first=FIRST, span=SPAN, few=ST_FEW, many=ST_MANY):
    kind, arg = what
    if kind == "demo":
        return (_demo_ns(build, arg, first + span + 1) - _demo_ns(build, arg, first + 1)) / span
    return (_standard_ns(build, arg, many) - _standard_ns(build, arg, few)) / (many - few)


def print_table(build, log, csvrows, smoke=False):
    """Measures every row and prints the table; adds CSV rows (engine tessalo-cortex-m7).
    smoke: a frame or two per row, to show the steps run and are read."""
    lines = []
    counts = dict(first=1, span=1, few=1, many=2) if smoke else {}
    for name, what in ROWS:
        log("Cortex-M7: " + name)
        instr = instructions(build, what, **counts)
        ms = instr / CORE_HZ * 1000.0
        lines.append((name, "%.3f" % (instr / 1e6), "%.2f" % ms, "%.0f" % (1000.0 / ms),
                      "%.2f" % SPI_MS, "%.0f" % (1000.0 / max(ms, SPI_MS))))
        csvrows.append([name, "tessalo-cortex-m7", "qemu-icount", "1", "%.4f" % ms, "%.0f" % instr, ""])
    hdr = ("scene", "Thumb-2 Minstr", "ms at 600 MHz", "fps at 600 MHz", "SPI 62.5 MHz frame ms",
           "fps, SPI sent beside")
    widths = [max(len(str(x[i])) for x in [hdr] + lines) for i in range(len(hdr))]
    fmt = lambda x: "| " + " | ".join(str(v).ljust(widths[i]) for i, v in enumerate(x)) + " |"
    print()
    print("Cortex-M7 (Thumb-2, build-mcu/ under qemu-system-arm mps2-an500, -icount shift=0): "
          "instructions per frame counted exactly, ms and fps at 600 MHz and one instruction a "
          "cycle; a 240 x 320 x 16-bit frame on 62.5 MHz SPI, sent while the next is drawn")
    print(fmt(hdr))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for x in lines:
        print(fmt(x))
