#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The real program's CPU time per repaint while a user drags a corner of a
64-corner polygon at 10 passes (65,536 curve points), measured from outside.

    bench/with_xvfb.sh python3 bench/drag_cpu.py PROGRAM [MOVES] [RATE] [--floor BENCH]

Runs PROGRAM (the built lumask2) from a scratch directory on the X display
of the environment, draws the polygon with xdotool, types 10 into the
iterations field, then drags corner 0 back and forth across grid cells,
MOVES pointer moves (300) at RATE moves per second (60). It counts the
repaints by the points file's replacements (inotify) and divides the CPU
time the program used during the drag by them.

It then divides that by the CPU time of BM_SaveFloor (the save of the same
655,360 bytes alone, back to back), run from BENCH (lumask_bench; by
default the one in PROGRAM's build tree, bench/lumask_bench) right before
and right after the drag in the same run, the median of both; and by that
of BM_SaveFloorPaced, the same saves 1/60 s apart as the drag spaces them.
"""
import ctypes
import json
import math
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

from process_cpu import cpu_ns

IN_MOVED_FROM = 0x40
IN_MOVED_TO = 0x80
IN_NONBLOCK = 0o4000


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def cpu_seconds(pid):
    return cpu_ns(pid) / 1e9


def client_origin(wid):
    out = subprocess.run(["xwininfo", "-id", wid], check=True, capture_output=True, text=True).stdout
    x = int(out.split("Absolute upper-left X:")[1].split()[0])
    y = int(out.split("Absolute upper-left Y:")[1].split()[0])
    return x, y


class Replacements:
    """Counts the points file's replacements in a directory. The kernel folds
    an event into the one before it where the two are equal and that one
    waits unread, whatever their cookies: two replacements between two
    reads would count as one. So the temporary's move away is watched
    too: its name is new at every save, and each replacement's event then
    follows one that differs from it."""

    def __init__(self, directory):
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(IN_NONBLOCK)
        libc.inotify_add_watch(self.fd, directory.encode(), IN_MOVED_FROM | IN_MOVED_TO)
        self.count = 0

    def read(self):
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return self.count
            off = 0
            while off < len(data):
                _, mask, _, length = struct.unpack_from("iIII", data, off)
                name = data[off + 16:off + 16 + length].rstrip(b"\0")
                if mask & IN_MOVED_TO and name == b"zzzLumask.txt":
                    self.count += 1
                off += 16 + length


def save_floor_us(bench):
    """The CPU times of BM_SaveFloor and BM_SaveFloorPaced in five
    repetitions each, in us, by name."""
    out = subprocess.run([bench, "--benchmark_filter=^BM_SaveFloor", "--benchmark_repetitions=5",
                          "--benchmark_format=json"], check=True, capture_output=True, text=True,
                         env={**os.environ, "QT_QPA_PLATFORM": "offscreen"}).stdout
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
    times = {"BM_SaveFloor": [], "BM_SaveFloorPaced": []}
    for r in json.loads(out)["benchmarks"]:
        name = r["run_name"].split("/")[0]
        if r.get("run_type") == "iteration" and name in times:
            times[name].append(r["cpu_time"] * scale[r["time_unit"]])
    return times


def main():
    args = sys.argv[1:]
    bench = None
    if "--floor" in args:
        at = args.index("--floor")
        bench = args[at + 1]
        del args[at:at + 2]
    program = args[0]
    moves = int(args[1]) if len(args) > 1 else 300
    rate = float(args[2]) if len(args) > 2 else 60.0
    if bench is None:
        guess = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(program))), "bench", "lumask_bench")
        bench = guess if os.path.exists(guess) else None
    floors = save_floor_us(bench) if bench else {}
    work = tempfile.mkdtemp(prefix="drag_cpu.")
    try:
        exe = os.path.join(work, "lumask2")
        shutil.copy(program, exe)
        points = os.path.join(work, "zzzLumask.txt")
        app = subprocess.Popen([exe], cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wid = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Lumask2$"],
                             check=True, capture_output=True, text=True).stdout.split()[0]
        time.sleep(1)
        ox, oy = client_origin(wid)

        def at(x, y):
            xdotool("mousemove", "--sync", ox + x, oy + y)

        # The polygon: a regular 64-gon of radius 140 around the drawing
        # area's centre, on the grid.
        corners = [(int(round(300 + 140 * math.cos(2 * math.pi * i / 64))) // 10 * 10,
                    int(round(300 + 140 * math.sin(2 * math.pi * i / 64))) // 10 * 10) for i in range(64)]
        at(106, 91)
        xdotool("click", 1)
        for x, y in corners:
            at(x, y)
            xdotool("click", 1)
        at(300, 520)
        xdotool("click", 3)
        at(280, 31)  # the iterations field
        xdotool("click", 1)
        xdotool("key", "ctrl+a")
        xdotool("type", "10")
        at(300, 520)
        xdotool("mousemove_relative", "1", "0")
        deadline = time.time() + 60
        while time.time() < deadline:
            if os.path.exists(points) and sum(1 for _ in open(points, "rb")) == 65536:
                break
            time.sleep(0.1)
        else:
            sys.exit("the 65,536-point file did not appear")

        at(136, 91)  # edit mode
        xdotool("click", 1)
        at(*corners[0])
        time.sleep(0.5)
        xdotool("mousedown", 1)
        time.sleep(0.5)
        counter = Replacements(work)
        cpu0 = cpu_seconds(app.pid)
        start = time.time()
        x0, y0 = corners[0]
        for i in range(moves):
            target = start + (i + 1) / rate
            delay = target - time.time()
            if delay > 0:
                time.sleep(delay)
            xdotool("mousemove", ox + x0 + 10 * (i % 2 + 1), oy + y0)
            counter.read()
        for _ in range(20):
            time.sleep(0.05)
            counter.read()
        cpu1 = cpu_seconds(app.pid)
        repaints = counter.read()
        xdotool("mouseup", 1)
        # Closed as a user closes it; where no window manager offers Alt+F4,
        # SIGTERM quits it the same way.
        subprocess.run(["xdotool", "key", "--window", wid, "alt+F4"])
        time.sleep(0.5)
        app.terminate()
        app.wait()
        per_repaint = 1000 * (cpu1 - cpu0) / max(1, repaints)
        print(f"{moves} moves at {rate:g}/s, {repaints} repaints, "
              f"CPU {1000 * (cpu1 - cpu0):.1f} ms in all, {per_repaint:.2f} ms per repaint")
        if bench:
            for name, times in save_floor_us(bench).items():
                floors[name] += times
            for name, target in (("BM_SaveFloor", " (<= 2.5)"), ("BM_SaveFloorPaced", "")):
                floor = statistics.median(floors[name])
                print(f"{name} CPU {floor:.1f} us (median of {len(floors[name])}, before and after the drag); "
                      f"CPU per repaint / {name} {1000 * per_repaint / floor:.2f}{target}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
