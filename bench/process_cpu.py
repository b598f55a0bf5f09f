# SPDX-License-Identifier: MIT
"""The CPU time of a running process, for the benchmarks that measure the
real program from outside (drag_cpu.py, startup.py)."""
import os


def cpu_ns(pid):
    """The CPU time of the process's threads so far, to the nanosecond
    (schedstat), where the clock ticks of /proc/PID/stat would round it to
    10 ms. A thread that ended before is not counted."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return total
