#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The window's start against a Qt hello world's, measured from outside.

    bench/with_xvfb.sh python3 bench/startup.py PROGRAM HELLO [ROUNDS]

Starts PROGRAM (the built lumask2, with --points-file into a scratch
directory) and HELLO (bench's lumask_hello, which saves 320 bytes after its
first paint) in turn, ROUNDS times each (25), the order swapped every
round, on the X display of the environment. For each start it takes the
time from just before the exec to the first file's arrival (inotify), then,
a settling pause later, the anonymous memory of the process
(/proc/PID/smaps_rollup), its page faults and the CPU time of its threads
(schedstat; a thread that ended before is not counted), and ends it
with SIGTERM. Prints the medians side by side and their ratios.
"""
import ctypes
import os
import select
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

from process_cpu import cpu_ns

IN_MOVED_TO = 0x80
IN_CLOSE_WRITE = 0x08
IN_NONBLOCK = 0o4000
NAME = b"zzzLumask.txt"
libc = ctypes.CDLL(None, use_errno=True)


def proc_stat(pid):
    """Page faults and CPU time of the process and its threads so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return {"minflt": int(fields[7]), "cpu_ms": cpu_ns(pid) / 1e6}


def anonymous_kb(pid):
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Anonymous:"):
                return int(line.split()[1])
    raise RuntimeError("no Anonymous line")


def start(command, directory, settle):
    fd = libc.inotify_init1(IN_NONBLOCK)
    libc.inotify_add_watch(fd, directory.encode(), IN_MOVED_TO | IN_CLOSE_WRITE)
    begin = time.perf_counter()
    app = subprocess.Popen(command, cwd=directory, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    arrived = None
    deadline = begin + 20
    while arrived is None and time.perf_counter() < deadline:
        select.select([fd], [], [], 0.5)
        try:
            data = os.read(fd, 65536)
        except BlockingIOError:
            continue
        off = 0
        while off < len(data):
            _, mask, _, length = struct.unpack_from("iIII", data, off)
            if data[off + 16:off + 16 + length].rstrip(b"\0") == NAME and arrived is None:
                arrived = time.perf_counter()
            off += 16 + length
    os.close(fd)
    if arrived is None:
        app.kill()
        app.wait()
        sys.exit(f"{command[0]}: no file within 20 s")
    time.sleep(settle)
    result = {"ms": 1000 * (arrived - begin), "anon_mb": anonymous_kb(app.pid) / 1024, **proc_stat(app.pid)}
    app.send_signal(signal.SIGTERM)
    app.wait()
    return result


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    program, hello = (os.path.abspath(p) for p in sys.argv[1:3])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 25
    work = tempfile.mkdtemp(prefix="startup.")
    points = os.path.join(work, NAME.decode())
    commands = {"lumask2": [program, "--points-file", points], "hello": [hello, points]}
    runs = {name: [] for name in commands}
    for r in range(rounds + 1):
        for name in (("lumask2", "hello") if r % 2 == 0 else ("hello", "lumask2")):
            if os.path.exists(points):
                os.remove(points)
            result = start(commands[name], work, 0.3)
            if r > 0:  # the first round warms the page cache
                runs[name].append(result)
    os.remove(points)
    os.rmdir(work)
    print(f"{rounds} rounds each, interleaved; medians")
    print(f"{'':24}{'lumask2':>10}{'hello':>10}{'ratio':>8}")
    for key, label in (("ms", "exec to file (ms)"), ("anon_mb", "anonymous RSS (MB)"),
                       ("minflt", "page faults"), ("cpu_ms", "CPU to settled (ms)")):
        a = statistics.median(x[key] for x in runs["lumask2"])
        b = statistics.median(x[key] for x in runs["hello"])
        print(f"{label:24}{a:10.1f}{b:10.1f}{a / b:8.2f}")


if __name__ == "__main__":
    main()
