#!/usr/bin/env python3
"""Prints layer/raw ratios from a JSON file written by puzzle2d_bench.

Usage: puzzle2d_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
           --benchmark_out=bench.json
       bench/ratios.py bench.json

Each benchmark named Group/Layer/... is paired with Group/Raw/...; the ratio is layer time over
raw time, for the median and for the fastest repetition (min) when the run has repetitions.
"""
import json
import sys

# Largest acceptable layer/raw ratio per group; groups without one are informative only.
TARGETS = {"Query": 1.10, "Frame": 1.15}
# Work units in one benchmark iteration, for the per-unit times printed.
UNITS = {"Query": (1024, "ray"), "Frame": (1, "step"), "FrameAtRest": (1, "step"),
         "Actions": (2000, "action")}
TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def load(path):
    with open(path) as f:
        data = json.load(f)
    times = {}  # (run name, statistic) -> real time in ns per iteration
    for b in data["benchmarks"]:
        if b.get("error_occurred"):
            print(f"{b['name']}: error: {b.get('error_message', '')}")
            continue
        stat = b.get("aggregate_name", "single") if b.get("run_type") == "aggregate" else "single"
        t = b["real_time"] * TO_NS[b["time_unit"]]
        key = (b["run_name"], stat)
        if stat == "single":
            # Without aggregates, keep every repetition and derive median and min here.
            times.setdefault((b["run_name"], "all"), []).append(t)
        else:
            times[key] = t
    for (name, stat), values in list(times.items()):
        if stat == "all":
            values = sorted(values)
            times.setdefault((name, "median"), values[len(values) // 2])
            times.setdefault((name, "min"), values[0])
    return times


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    times = load(sys.argv[1])
    names = sorted({name for name, _ in times if "/Layer" in name})
    print(f"{'pair':<28}{'layer median':>16}{'raw median':>16}{'ratio':>8}"
          f"{'layer min':>16}{'raw min':>16}{'ratio':>8}  target")
    failed = False
    for layer in names:
        raw = layer.replace("/Layer", "/Raw", 1)
        group = layer.split("/")[0]
        count, unit = UNITS.get(group, (1, "iteration"))
        row = f"{layer.replace('/Layer', ''):<28}"
        ratios = []
        for stat in ("median", "min"):
            a, b = times.get((layer, stat)), times.get((raw, stat))
            if a is None or b is None:
                row += f"{'-':>16}{'-':>16}{'-':>8}"
                continue
            ratios.append(a / b)
            row += f"{a / count / 1e3:>10.3f} us/{unit:<4}{b / count / 1e3:>10.3f} us/{unit:<4}"
            row += f"{a / b:>8.3f}"
        target = TARGETS.get(group)
        if target is not None and ratios:
            met = min(ratios) <= target and ratios[0] <= target
            failed |= not met
            row += f"  {target:.2f} {'met' if met else 'MISSED'}"
        print(row)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
