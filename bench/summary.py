#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Prints the medians of a lumask_bench JSON file and the ratios of the
performance budget, all from that one run."""
import json
import re
import sys

SIZES = ["corners:4/passes:3", "corners:64/passes:10", "corners:8192/passes:3"]
NAMES = ["BM_Subdivide", "BM_SubdivideDouble", "BM_FloorFormatWrite", "BM_Refresh", "BM_Paint",
         "BM_WindowRepaint", "BM_PaintQPainter", "BM_SmoothCommand"]


# A counter that is the same in every repetition has a spread of 0 / 0:
# Google Benchmark writes that NaN as a bare nan, -nan, NaN or -NaN, which
# strict JSON has no word for and Python's reader takes only as NaN.
BARE_NAN = re.compile(r"(?<=[:,\[])(\s*)-?nan\b", re.IGNORECASE)


def load(path):
    with open(path) as f:
        return json.loads(BARE_NAN.sub(r"\1NaN", f.read()))


def main(path):
    runs = load(path)["benchmarks"]
    median = {}
    for r in runs:
        if r.get("aggregate_name") == "median":
            median[r["run_name"]] = r
    if not median:  # a run without repetitions: take the single result
        median = {r["run_name"]: r for r in runs if r.get("run_type") == "iteration"}

    def us(name):
        r = median.get(name)
        if r is None:
            return None
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[r["time_unit"]]
        return r["real_time"] * scale

    print(f"{'median, us (wall)':<44}" + "".join(f"{s:>24}" for s in SIZES))
    for n in NAMES:
        cells = []
        for s in SIZES:
            t = us(f"{n}/{s}")
            cells.append("-" if t is None else f"{t:.1f}")
        print(f"{n:<44}" + "".join(f"{c:>24}" for c in cells))
    t = us("BM_FindCorner/corners:65536")
    if t is not None:
        print(f"{'BM_FindCorner/corners:65536':<44}{t:>24.1f}")

    print("\nper point, ns (wall)")
    for n in NAMES:
        cells = []
        for s in SIZES:
            r = median.get(f"{n}/{s}")
            t = us(f"{n}/{s}")
            cells.append("-" if r is None else f"{t * 1e3 / r['points']:.2f}")
        print(f"{n:<44}" + "".join(f"{c:>24}" for c in cells))

    print("\ntargets at 65,536 points")
    for s in SIZES[1:]:
        sub, dbl = us(f"BM_Subdivide/{s}"), us(f"BM_SubdivideDouble/{s}")
        floor, ref = us(f"BM_FloorFormatWrite/{s}"), us(f"BM_Refresh/{s}")
        paint, qp = us(f"BM_Paint/{s}"), us(f"BM_PaintQPainter/{s}")
        if None in (sub, dbl, floor, ref, paint, qp):
            continue
        print(f"  {s}:")
        print(f"    BM_Paint / BM_PaintQPainter      {paint / qp:6.3f}  (<= 0.1)")
        print(f"    BM_Paint                         {paint / 1000:6.2f} ms (<= 5)")
        print(f"    BM_Subdivide / BM_SubdivideDouble {sub / dbl:5.2f}  (<= 3)")
        print(f"    BM_Refresh / (Subdivide + Floor) {ref / (sub + floor):6.2f}  (<= 2)")
    def ratios(title, name, base, limit):
        rows = [(s, us(f"{name}/{s}"), us(f"{base}/{s}")) for s in SIZES[1:]]
        rows = [(s, a, b) for s, a, b in rows if a is not None and b is not None]
        if rows:
            print(f"\n{title}")
            for s, a, b in rows:
                print(f"  {s}: {name} / {base} {a / b:6.3f}  (<= {limit})")

    ratios("the real window's whole repaint on the X server against the composition",
           "BM_WindowRepaint", "BM_Paint", 1.5)
    ratios("lumask-smooth's work (read, smooth, format, save) against the refresh",
           "BM_SmoothCommand", "BM_Refresh", 1.5)
    drag_sizes = ["corners:4/passes:3", "corners:64/passes:3", "corners:64/passes:10", "corners:8192/passes:3",
                  "corners:65536/passes:0"]
    floor = us("BM_SaveFloor")
    paced = next((r for n, r in median.items() if n.startswith("BM_SaveFloorPaced")), None)
    columns = ["BM_DragRepaint", "BM_DragRepaintFull", "BM_WindowDrag"]
    if floor is not None and any(us(f"BM_DragRepaint/{s}") is not None for s in drag_sizes):
        print(f"\na corner dragged one cell, the whole repaint, against the save of the same 655,360 bytes alone"
              f" (BM_SaveFloor {floor:.1f} us); us and / BM_SaveFloor (wall)")
        print(f"  {'':<24}" + "".join(f"{c:>30}" for c in columns))
        for s in drag_sizes:
            cells = []
            for c in columns:
                t = us(f"{c}/{s}")
                cells.append(f"{'-':>30}" if t is None else f"{t:>18.1f}{t / floor:>12.3f}")
            target = "  (BM_DragRepaint <= 2.0)" if s == "corners:64/passes:10" else ""
            print(f"  {s:<24}" + "".join(cells) + target)
        if paced is not None:
            scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[paced["time_unit"]]
            print(f"  the same save 1/60 s apart (BM_SaveFloorPaced), CPU: {paced['cpu_time'] * scale:.1f} us")
    allocs = {n: r["allocs"] for n, r in median.items()
              if "allocs" in r and n.startswith(("BM_Paint/", "BM_Refresh/", "BM_WindowRepaint/", "BM_DragRepaint/",
                                                         "BM_WindowDrag/"))}
    if allocs:
        print("\nallocations per paint / refresh / repaint after the first:",
              ", ".join(f"{n} {a:g}" for n, a in sorted(allocs.items())))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "bench-results.json")
