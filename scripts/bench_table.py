#!/usr/bin/env python3
"""Before/after table of the benchmark programs of two builds.

Runs every benchmark program named in bench/CMakeLists.txt from BEFORE/bin and
AFTER/bin in turns (before, after, before, after... for each program), pinned to
a few cores, and prints Markdown: one row per benchmark with the median real time
of the rounds on each side, their ratio and a mark where after is slower than
before by more than the rounds' own spread; then the goal counters of both sides.
"""

import argparse
import json
import math
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(HERE)

# Fields of a Google Benchmark JSON entry that are not user counters.
STANDARD_FIELDS = {
    "name", "family_index", "per_family_instance_index", "run_name", "run_type",
    "repetitions", "repetition_index", "threads", "iterations", "real_time",
    "cpu_time", "time_unit", "aggregate_name", "aggregate_unit", "error_occurred",
    "error_message", "label", "items_per_second", "bytes_per_second",
}

# Counters that carry a goal or the figure a goal is about.
GOAL_COUNTER = re.compile(r"(_ms|_us|_ns|_s|_MB|_KB)$|^goal|over_bare|ratio|per_call|per_char")

TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

# What --quick gives each benchmark that does not set its own time or iterations.
QUICK_MIN_TIME = "0.05"


def bench_programs():
    """The benchmark programs in the order bench/CMakeLists.txt declares them."""
    with open(os.path.join(SOURCE_DIR, "bench", "CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    names = re.findall(r"^\s*parlume_bench\(\s*([A-Za-z0-9_]+)", text, re.M)
    seen = []
    for n in names:
        if n not in seen:
            seen.append(n)
    return seen


def run_once(exe, cores, extra, timeout):
    """Runs one program; returns ({name: entry}, seconds, error or None)."""
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as out:
        path = out.name
    cmd = []
    if cores:
        cmd += ["taskset", "-c", cores]
    cmd += [exe, "--benchmark_out=" + path, "--benchmark_out_format=json"] + extra
    start = time.monotonic()
    error = None
    try:
        proc = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              timeout=timeout, check=False)
        if proc.returncode != 0:
            tail = proc.stderr.decode(errors="replace").strip().splitlines()[-1:]
            error = "exit %d%s" % (proc.returncode, (": " + tail[0]) if tail else "")
    except subprocess.TimeoutExpired:
        error = "timed out after %d s" % timeout
    seconds = time.monotonic() - start
    entries = {}
    try:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        for b in data.get("benchmarks", []):
            if b.get("run_type") == "aggregate" or b.get("error_occurred"):
                continue
            # Repetitions of one benchmark within a run count as more rounds.
            entries.setdefault(b["name"], []).append(b)
    except (OSError, ValueError) as e:
        if error is None:
            error = "no JSON: %s" % e
    finally:
        try:
            os.unlink(path)
        except OSError:
            pass
    return entries, seconds, error


def fmt_time(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return "%.3g %s" % (ns / scale, unit)
    return "%.3g ns" % ns


def fmt_num(v):
    if v is None:
        return "–"
    if v == 0 or (abs(v) >= 0.01 and abs(v) < 1e6):
        return "%.4g" % v
    return "%.3g" % v


def median(values):
    return statistics.median(values) if values else None


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("before", help="build directory of the before side (its bin/)")
    ap.add_argument("after", help="build directory of the after side")
    ap.add_argument("--rounds", type=int, default=3, help="runs of each program a side (3)")
    ap.add_argument("--filter", default="", help="regex: only the programs it matches")
    ap.add_argument("--benchmark-filter", default="",
                    help="regex passed as --benchmark_filter to every program")
    ap.add_argument("--cores", default="2,3", help="taskset core list (2,3; '' for none)")
    ap.add_argument("--quick", action="store_true",
                    help="--benchmark_min_time=%s for the benchmarks that leave the time to "
                    "the command line" % QUICK_MIN_TIME)
    ap.add_argument("--timeout", type=int, default=1200, help="seconds a run may take (1200)")
    args = ap.parse_args()
    if args.rounds < 1:
        ap.error("--rounds must be at least 1")

    extra = []
    if args.benchmark_filter:
        extra.append("--benchmark_filter=" + args.benchmark_filter)
    if args.quick:
        extra.append("--benchmark_min_time=" + QUICK_MIN_TIME)

    sides = {"before": args.before, "after": args.after}
    programs = [p for p in bench_programs() if re.search(args.filter, p)]
    results = {}  # program -> side -> name -> [entries]
    order = {}  # program -> names in first-seen order
    seconds = {}  # program -> side -> [seconds]
    notes = []
    for prog in programs:
        exes = {s: os.path.join(d, "bin", prog) for s, d in sides.items()}
        missing = [s for s, e in exes.items() if not os.access(e, os.X_OK)]
        if missing:
            notes.append("%s: not built in %s" % (prog, ", ".join(sides[s] for s in missing)))
            continue
        results[prog] = {s: {} for s in sides}
        seconds[prog] = {s: [] for s in sides}
        order[prog] = []
        for r in range(args.rounds):
            for side in ("before", "after"):
                print("[%s] round %d/%d %s" % (prog, r + 1, args.rounds, side),
                      file=sys.stderr, flush=True)
                entries, secs, error = run_once(exes[side], args.cores, extra, args.timeout)
                seconds[prog][side].append(secs)
                if error:
                    notes.append("%s (%s, round %d): %s" % (prog, side, r + 1, error))
                for name, es in entries.items():
                    results[prog][side].setdefault(name, []).extend(es)
                    if name not in order[prog]:
                        order[prog].append(name)

    cores = args.cores or "any"
    print("Before: `%s`, after: `%s`; %d rounds, cores %s%s.\n" %
          (args.before, args.after, args.rounds, cores, ", --quick" if args.quick else ""))
    print("| program | benchmark | before | after | after/before | |")
    print("|---|---|---:|---:|---:|---|")
    slower = 0
    for prog in results:
        for name in order[prog]:
            cells = {}
            for side in sides:
                es = results[prog][side].get(name, [])
                cells[side] = [e["real_time"] * TO_NS.get(e.get("time_unit", "ns"), 1.0)
                               for e in es]
            b, a = cells["before"], cells["after"]
            mark = ""
            ratio = ""
            if b and a:
                ratio = "%.2f" % (median(a) / median(b)) if median(b) > 0 else "–"
                # Slower only when after's best round is worse than before's worst; one
                # round a side has no spread to judge by.
                if len(a) > 1 and len(b) > 1 and min(a) > max(b):
                    mark = "slower?"
                    slower += 1
            else:
                mark = "only " + ("before" if b else "after")
            print("| %s | %s | %s | %s | %s | %s |" % (
                prog, name, fmt_time(median(b)) if b else "–",
                fmt_time(median(a)) if a else "–", ratio, mark))

    print("\nGoal counters (median of rounds):\n")
    print("| program | benchmark | counter | before | after |")
    print("|---|---|---|---:|---:|")
    for prog in results:
        for name in order[prog]:
            counters = []
            for side in sides:
                for e in results[prog][side].get(name, []):
                    for k, v in e.items():
                        if (k not in STANDARD_FIELDS and isinstance(v, (int, float))
                                and GOAL_COUNTER.search(k) and k not in counters):
                            counters.append(k)
            for k in counters:
                vals = {}
                for side in sides:
                    vs = [e[k] for e in results[prog][side].get(name, [])
                          if isinstance(e.get(k), (int, float)) and math.isfinite(e[k])]
                    vals[side] = median(vs)
                print("| %s | %s | %s | %s | %s |" % (
                    prog, name, k, fmt_num(vals["before"]), fmt_num(vals["after"])))

    print("\nSeconds a round (median; before / after):\n")
    print("| program | before | after |")
    print("|---|---:|---:|")
    total = {s: 0.0 for s in sides}
    for prog in seconds:
        row = []
        for side in ("before", "after"):
            m = median(seconds[prog][side])
            total[side] += m
            row.append("%.1f" % m)
        print("| %s | %s | %s |" % (prog, row[0], row[1]))
    print("| all | %.1f | %.1f |" % (total["before"], total["after"]))
    if notes:
        print("\nNotes:\n")
        for n in notes:
            print("- " + n)
    print("\n%d row(s) marked slower?" % slower)
    return 0


if __name__ == "__main__":
    sys.exit(main())
