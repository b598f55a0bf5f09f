#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Mutation sweep: plants one small change at a time in a scratch copy of
the tree, rebuilds it and runs the tests, and records which changes no test
notices (the survivors).

    python3 scripts/mutate.py [--count N] [--seed S] [--jobs J] [--full]
                              [--paths core ui app cli] [--only ID ...] [--list]
                              [--out FILE] [--resume] [--workdir DIR]

The changes are found in core/, ui/, app/ and cli/ (or the directories and
files that --paths names; FILE:FROM-TO,... keeps to those lines) by a
handful of rules
(comparisons, arithmetic, logic, negations, integer and floating constants,
increments, conditions turned round, statements removed), on the code alone:
comments, strings and preprocessor lines are left as they are. From all the
candidates it plants a sample of --count (150 by default), drawn with --seed
and weighted towards the files where a fault matters most (the save, the
subdivision, the checked arithmetic, picking, the mouse rules, the
placement, the command's parsing, the incremental refresh). The same tree
and seed give the same sample; a later tree gives its own.

Each of --jobs workers (2 by default) copies the tree into --workdir, builds
it once with the tests, and then per change: edits the file, rebuilds, runs
the suites that run the changed file (--full: every test of the build) with
CTest, stopping at the first failure, and puts the file back: the window's
placement and the program's start-up on a real X server too. A change that does not build is
counted apart: no test can notice it. Every result goes to --out (a TSV,
mutation-results.tsv by default) as soon as it is known, so --resume goes on
after an interruption. It takes some forty minutes for 250 changes with two
workers; it is not part of the test command.
"""
import argparse
import filecmp
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# How much more often a change is drawn in a file than in the others.
FOCUS = {
    "core/resultlist.cpp": 4, "core/incremental.cpp": 5, "core/incremental.h": 3, "core/subdivide.cpp": 4,
    "core/safesave.cpp": 4, "core/subdivide_avx2.cpp": 3, "core/roundrun.cpp": 3, "core/roundrun_avx2.cpp": 3,
    "core/checked.h": 3, "core/picking.cpp": 3, "core/polygon.cpp": 3, "core/refresh.cpp": 3, "core/canvas.cpp": 2,
    "ui/mouserouter.cpp": 4, "ui/placement.cpp": 5, "ui/uMain.cpp": 4, "ui/spinedit.cpp": 3,
    "ui/speedbutton.cpp": 3, "ui/scroller.cpp": 2, "ui/buttonkeys.cpp": 2, "ui/quitsignals.cpp": 3,
    "app/main.cpp": 3, "app/options.cpp": 3, "cli/command.cpp": 4, "cli/smooth.cpp": 4,
}

# The suites that run the code of a file, by the program a test runs; the
# longest prefix of the file's path that is listed decides. The core is
# linked into every suite, and each of its own tests runs three times (as
# it is, with the plain subdivision, with the full refresh), so that the
# vectorised subdivision and the incremental refresh, and the paths they
# stand in for, are each seen. The window's
# placement on an X server and the start-up's display check run only in
# the real program, under Xvfb.
OFFSCREEN = {"core_tests", "widget_tests", "window_tests", "robust_tests", "program_tests", "placement_tests",
             "smooth_tests", "smooth_program_tests"}
CLI = {"smooth_tests", "smooth_program_tests", "smooth_batch_tests", "smooth_fault_tests", "smooth_real_tests",
       "smooth_gis_tests", "coverage_tests", "postgis_test.py", "coverage_geos_test.sh"}
REAL_DISPLAY = {"display_test.sh", "display_check_test.sh", "wayland_test.sh", "install_test.sh"}
WINDOW = {"widget_tests", "window_tests", "robust_tests", "program_tests", "placement_tests"}
SUITES = {
    "core": OFFSCREEN,
    "ui": WINDOW | REAL_DISPLAY,
    "app": {"program_tests"} | REAL_DISPLAY,
    "cli": CLI,
    # the subdivision of doubles, which only the command runs
    "core/chaikin.cpp": OFFSCREEN | CLI,
    "core/chaikin.h": OFFSCREEN | CLI,
}


def suites_for(path):
    best = max((p for p in SUITES if path == p or path.startswith(p + "/")), key=len, default=None)
    return SUITES[best] if best else None


@dataclass
class Mutant:
    path: str    # relative to the tree
    line: int    # 1-based
    col: int     # 0-based, in the line
    op: str
    before: str  # the text replaced at col
    after: str

    @property
    def id(self):
        return f"{self.path}:{self.line}:{self.col}:{self.op}:{self.after.strip() or 'deleted'}"


def code_only(text):
    """The text with comments, string and character literals and
    preprocessor lines blanked out, every other character in its place."""
    out = list(text)
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            while i < n and text[i] != "\n":
                # a continued preprocessor line goes on past its newline
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out[i] = " "
                    i += 2
                    continue
                out[i] = " "
                i += 1
            continue
        if c == "\n":
            line_start = True
            i += 1
            continue
        if not c.isspace():
            line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                out[i] = " "
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            for j in range(i, end):
                if text[j] != "\n":
                    out[j] = " "
            i = end
            continue
        if c in "\"'":
            # the quotes stay, so that "" is still seen as a literal
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            for k in range(i + 1, min(j, n)):
                out[k] = " "
            i = j + 1
            continue
        i += 1
    return "".join(out)


# (op, pattern on the code, replacements of the match's group 1)
SWAPS = [
    ("relation", r" (<=|>=|==|!=|<|>) ", {"<": ["<="], "<=": ["<"], ">": [">="], ">=": [">"],
                                           "==": ["!="], "!=": ["=="]}),
    ("arithmetic", r" (\+|-|\*|/|%) ", {"+": ["-"], "-": ["+"], "*": ["/"], "/": ["*"], "%": ["/"]}),
    ("assignment", r" (\+=|-=|\*=|/=) ", {"+=": ["-="], "-=": ["+="], "*=": ["/="], "/=": ["*="]}),
    ("logic", r" (&&|\|\|) ", {"&&": ["||"], "||": ["&&"]}),
    ("bits", r" (&|\|) ", {"&": ["|"], "|": ["&"]}),
    ("increment", r"(\+\+|--)", {"++": ["--"], "--": ["++"]}),
    ("boolean", r"\b(true|false)\b", {"true": ["false"], "false": ["true"]}),
]
INTEGER = re.compile(r"(?<![\w.])(0x[0-9A-Fa-f']+|\d[\d']*)([uUlL]*)(?![\w.])")
FLOATING = re.compile(r"(?<![\w.])(\d+\.\d*|\.\d+)([eE][-+]?\d+)?([fFlL]?)(?![\w.])")
NEGATION = re.compile(r"!(?=[\w(])")
CONDITION = re.compile(r"\b(if|while) \(")
STATEMENT_START = re.compile(r"^\s*(?!\[\[|return\b|const\b|static\b|using\b|struct\b|class\b|namespace\b|template\b"
                             r"|typedef\b|case\b|default\b|break\b|continue\b|throw\b)\S")
# A declaration: words, then a name and what follows a declared name. Taking
# one away mostly fails to build, and so tells nothing.
DECLARATION = re.compile(r"^\s*(?:[A-Za-z_][\w:<>,]*[*&]*\s+)+[*&]*[A-Za-z_]\w*\s*(=|\{|;|\(|\[)")


def integer_changes(literal):
    digits = literal.replace("'", "")
    if digits.lower().startswith("0x"):
        value, spell = int(digits, 16), hex
    elif len(digits) > 1 and digits.startswith("0"):  # octal, as permission bits are
        value, spell = int(digits, 8), lambda v: "0" + format(v, "o")
    else:
        value, spell = int(digits), str
    changes = [value + 1] + ([value - 1] if value > 0 else [])
    if value > 2:
        changes.append(value * 2)
    return [spell(v) for v in changes]


def floating_changes(literal):
    digits = [i for i, ch in enumerate(literal) if ch.isdigit()]
    last = digits[-1]
    d = int(literal[last])
    out = []
    for nd in (d + 1, d - 1):
        if 0 <= nd <= 9:
            out.append(literal[:last] + str(nd) + literal[last + 1:])
    return out


def matching_paren(code, open_at):
    depth = 0
    for j in range(open_at, len(code)):
        if code[j] == "(":
            depth += 1
        elif code[j] == ")":
            depth -= 1
            if depth == 0:
                return j
    return -1


def candidates(path, lines_kept=None):
    with open(os.path.join(ROOT, path)) as f:
        text = f.read()
    lines = text.split("\n")
    code_lines = code_only(text).split("\n")
    out = []
    previous = ""
    for number, (line, code) in enumerate(zip(lines, code_lines), start=1):
        if not code.strip() or "static_assert" in code:
            continue
        if lines_kept is not None and number not in lines_kept:
            previous = code
            continue
        for op, pattern, table in SWAPS:
            for m in re.finditer(pattern, code):
                for after in table[m.group(1)]:
                    out.append(Mutant(path, number, m.start(1), op, m.group(1), after))
        for m in FLOATING.finditer(code):
            for after in floating_changes(m.group(1)):
                out.append(Mutant(path, number, m.start(1), "constant", m.group(1), after))
        floats = [range(m.start(), m.end()) for m in FLOATING.finditer(code)]
        for m in INTEGER.finditer(code):
            if any(m.start() in r for r in floats):
                continue
            for after in integer_changes(m.group(1)):
                out.append(Mutant(path, number, m.start(1), "constant", m.group(1), after))
        for m in NEGATION.finditer(code):
            out.append(Mutant(path, number, m.start(), "negation", "!", ""))
        for m in CONDITION.finditer(code):
            open_at = m.end() - 1
            close = matching_paren(code, open_at)
            if close > open_at:
                # An if with an initializer: only its condition turned round.
                inner = code[open_at + 1:close]
                depth, start = 0, open_at + 1
                for j, ch in enumerate(inner):
                    depth += ch == "("
                    depth -= ch == ")"
                    if ch == ";" and depth == 0:
                        start = open_at + 1 + j + 1
                while start < close and line[start] == " ":
                    start += 1
                cond = line[start:close]
                # A declaration as the condition cannot be negated.
                if not re.match(r"(?:const\s+)?[\w:<>]+[\s*&]+\w+\s*=", cond):
                    out.append(Mutant(path, number, start, "condition", cond, f"!({cond})"))
        stripped = code.rstrip()
        if (stripped.endswith(";") and STATEMENT_START.match(code) and not DECLARATION.match(code)
                and previous.rstrip()[-1:] in (";", "{", "}", ":", ")") and ("(" in code or "=" in code)):
            start = len(line) - len(line.lstrip())
            out.append(Mutant(path, number, start, "statement", line[start:len(stripped)], ";"))
        previous = code if code.strip() else previous
    return out


def parse_path(target):
    """A directory or file, or FILE:FROM-TO,FROM-TO for those lines of it."""
    path, _, ranges = target.partition(":")
    if not ranges:
        return path, None
    kept = set()
    for part in ranges.split(","):
        first, _, last = part.partition("-")
        kept.update(range(int(first), int(last or first) + 1))
    return path, kept


def all_candidates(targets):
    out = []
    seen = set()
    for target in targets:
        path, kept = parse_path(target)
        files = subprocess.run(["git", "ls-files", "-co", "--exclude-standard", "--", path], cwd=ROOT, check=True,
                               capture_output=True, text=True).stdout.split()
        if not files:
            raise SystemExit(f"no source file in this tree at {path}")
        for name in sorted(files):
            if name.endswith((".cpp", ".h")) and name not in seen:
                seen.add(name)
                out.extend(candidates(name, kept))
    return out


# How much more often a kind of change is drawn: the ones that turn a
# decision round count more than another constant or statement.
KINDS = {"relation": 3, "logic": 3, "condition": 2, "negation": 2, "arithmetic": 2, "assignment": 2, "bits": 2,
         "boolean": 2, "increment": 1, "constant": 1, "statement": 1}


def sample(mutants, count, seed):
    """count of them, drawn without replacement. A file's share grows with
    its weight and with the square root of its number of candidates, so
    that the long files do not crowd out the small ones."""
    rng = random.Random(seed)
    per_file = {}
    for m in mutants:
        per_file[m.path] = per_file.get(m.path, 0) + 1

    def weight(m):
        return FOCUS.get(m.path, 1) * KINDS[m.op] / per_file[m.path] ** 0.5

    keyed = sorted(((rng.random() ** (1.0 / weight(m)), i) for i, m in enumerate(mutants)), reverse=True)
    chosen = sorted(i for _, i in keyed[:count])
    return [mutants[i] for i in chosen]


def apply(text_lines, m):
    lines = list(text_lines)
    line = lines[m.line - 1]
    assert line[m.col:m.col + len(m.before)] == m.before, m.id
    lines[m.line - 1] = line[:m.col] + m.after + line[m.col + len(m.before):]
    return lines


class Worker:
    def __init__(self, index, workdir, build_jobs, test_jobs, full):
        self.src = os.path.join(workdir, f"tree{index}")
        self.build = os.path.join(workdir, f"build{index}")
        self.build_jobs, self.test_jobs, self.full = build_jobs, test_jobs, full

    def prepare(self):
        files = subprocess.run(["git", "ls-files", "-co", "--exclude-standard"], cwd=ROOT, check=True,
                               capture_output=True, text=True).stdout.split("\n")
        for rel in filter(None, files):
            src = os.path.join(ROOT, rel)
            if not os.path.isfile(src):
                continue
            dst = os.path.join(self.src, rel)
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            # Only what differs, stamped now: a copy that kept the source's
            # older time would leave a build of a reused --workdir holding
            # the last change it planted, the file put back being newer.
            if not os.path.isfile(dst) or not filecmp.cmp(src, dst, shallow=False):
                shutil.copyfile(src, dst)
                shutil.copymode(src, dst)
        subprocess.run(["cmake", "-S", self.src, "-B", self.build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                        "-DBUILD_TESTING=ON"], check=True, capture_output=True)
        if not self.build_all():
            raise SystemExit(f"the unchanged tree does not build in {self.build}")
        shown = subprocess.run(["ctest", "--test-dir", self.build, "--show-only=json-v1"], check=True,
                               capture_output=True, text=True).stdout
        self.tests = []
        for number, t in enumerate(json.loads(shown)["tests"], start=1):
            # the program past the shell and the Xvfb wrapper that start it
            words = [os.path.basename(w) for w in t.get("command") or [""]]
            while len(words) > 1 and words[0] in ("bash", "python3", "with_xvfb.sh"):
                words.pop(0)
            self.tests.append((number, t["name"], words[0]))
        if not self.tests:
            raise SystemExit(f"the unchanged tree has no tests in {self.build}")
        status, detail = self.run_tests("", everything=True)
        if status != "survived":
            raise SystemExit(f"the unchanged tree fails its tests: {detail}")

    def build_all(self):
        r = subprocess.run(["cmake", "--build", self.build, "-j", str(self.build_jobs)], capture_output=True,
                           timeout=1800)
        return r.returncode == 0

    def numbers(self, path, everything):
        suites = suites_for(path) or OFFSCREEN
        if everything or self.full:
            return [n for n, _, _ in self.tests]
        return [n for n, _, program in self.tests if program in suites]

    def run_tests(self, path, everything=False):
        numbers = self.numbers(path, everything)
        if not numbers:
            return "survived", "no test runs this code"
        cmd = ["ctest", "--test-dir", self.build, "-j", str(self.test_jobs), "--timeout", "60", "--stop-on-failure",
               "-I", "0,0,0," + ",".join(map(str, numbers))]
        try:
            r = subprocess.run(cmd, capture_output=True, text=True, timeout=1800)
        except subprocess.TimeoutExpired:
            return "killed", "the tests did not finish in 30 minutes"
        if r.returncode == 0:
            return "survived", f"{len(numbers)} tests passed"
        failed = re.findall(r"Test +#\d+: (\S+) \.+\s*\*+(Failed|Timeout|Exception[^\n]*)", r.stdout)
        if failed:
            name, how = failed[0]
            return "killed", f"{name} ({how.strip()})"
        return "killed", "ctest failed: " + r.stdout.strip().splitlines()[-1][:120] if r.stdout.strip() else "ctest failed"

    def try_mutant(self, m):
        path = os.path.join(self.src, m.path)
        with open(path) as f:
            original = f.read()
        try:
            with open(path, "w") as f:
                f.write("\n".join(apply(original.split("\n"), m)))
            if not self.build_all():
                return "unbuildable", "does not compile"
            return self.run_tests(m.path)
        finally:
            with open(path, "w") as f:
                f.write(original)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--count", type=int, default=150)
    ap.add_argument("--seed", type=int, default=19)
    ap.add_argument("--jobs", type=int, default=2, help="workers, each with a tree and a build of its own")
    ap.add_argument("--full", action="store_true", help="run every test of the build for every change")
    ap.add_argument("--paths", nargs="+", default=["core", "ui", "app", "cli"],
                    help="directories and files to draw changes from; FILE:FROM-TO,... keeps to those lines")
    ap.add_argument("--only", nargs="+", help="plant these ids (as --list prints them) instead of a sample")
    ap.add_argument("--list", action="store_true", help="print the sample's ids and changes, plant nothing")
    ap.add_argument("--out", default="mutation-results.tsv")
    ap.add_argument("--resume", action="store_true", help="skip the ids that --out already records")
    ap.add_argument("--workdir", help="where the scratch trees and builds go (a new temporary directory)")
    args = ap.parse_args()

    every = all_candidates(args.paths)
    if args.only:
        by_id = {m.id: m for m in every}
        missing = [i for i in args.only if i not in by_id]
        if missing:
            raise SystemExit("no such change in this tree: " + ", ".join(missing))
        chosen = [by_id[i] for i in args.only]
    else:
        chosen = sample(every, args.count, args.seed)
    if args.list:
        for m in chosen:
            print(f"{m.id}\t{m.before!r} -> {m.after!r}")
        print(f"{len(chosen)} of {len(every)} candidates", file=sys.stderr)
        return

    done = set()
    if args.resume and os.path.exists(args.out):
        with open(args.out) as f:
            done = {line.split("\t")[0] for line in f if line.strip() and not line.startswith("id\t")}
    todo = [m for m in chosen if m.id not in done]
    fresh = not (args.resume and os.path.exists(args.out))
    out = open(args.out, "w" if fresh else "a")
    if fresh:
        out.write("id\tstatus\tdetail\tbefore\tafter\n")
        out.flush()

    workdir = args.workdir or tempfile.mkdtemp(prefix="lumask-mutate-")
    cores = os.cpu_count() or 2
    build_jobs = max(2, min(4, cores // max(1, args.jobs)))
    lock = threading.Lock()
    queue = list(todo)
    counts = {}
    started = time.time()
    print(f"{len(todo)} changes to plant ({len(every)} candidates), {args.jobs} workers in {workdir}", flush=True)

    failures = []

    def work(index):
        worker = Worker(index, workdir, build_jobs, max(2, build_jobs - 1), args.full)
        try:
            worker.prepare()
        except (SystemExit, Exception) as e:
            # A thread ends silently on SystemExit: say why this one stopped.
            with lock:
                failures.append(f"worker {index}: {e}")
                print(f"worker {index} stopped: {e}", flush=True)
            return
        while True:
            with lock:
                if not queue:
                    return
                m = queue.pop(0)
            status, detail = worker.try_mutant(m)
            with lock:
                counts[status] = counts.get(status, 0) + 1
                out.write(f"{m.id}\t{status}\t{detail}\t{m.before}\t{m.after}\n")
                out.flush()
                finished = sum(counts.values())
                print(f"[{finished}/{len(todo)} {time.time() - started:.0f}s] {status:<11} {m.id}  "
                      f"{m.before!r} -> {m.after!r}  {detail}", flush=True)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(args.jobs)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    out.close()
    print(summary(args.out))
    if failures:
        raise SystemExit("\n".join(failures))
    if not args.workdir:
        shutil.rmtree(workdir, ignore_errors=True)


def summary(path):
    rows = []
    with open(path) as f:
        for line in f:
            if line.startswith("id\t") or not line.strip():
                continue
            rows.append(line.rstrip("\n").split("\t"))
    by = {}
    for r in rows:
        by.setdefault(r[1], []).append(r)
    planted = len(rows) - len(by.get("unbuildable", []))
    lines = [f"\n{len(rows)} changes: {planted} built and tested, {len(by.get('killed', []))} killed, "
             f"{len(by.get('survived', []))} survived, {len(by.get('unbuildable', []))} did not build"]
    for top in ("core", "ui", "app", "cli"):
        mine = [r for r in rows if r[0].startswith(top + "/") and r[1] != "unbuildable"]
        if mine:
            lines.append(f"  {top}/: {len(mine)} tested, {sum(r[1] == 'survived' for r in mine)} survived")
    if by.get("survived"):
        lines.append("survivors:")
        lines += [f"  {r[0]}  {r[3]!r} -> {r[4]!r}" for r in by["survived"]]
    return "\n".join(lines)


if __name__ == "__main__":
    main()
