#!/usr/bin/env python3
"""Prints layer/raw ratios and allocation counts from a JSON file written by puzzle2d_bench.

Usage: puzzle2d_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true \
           --benchmark_enable_random_interleaving=true --benchmark_out=bench.json
       bench/ratios.py bench.json

Each benchmark named Group/Layer/... is paired with Group/Raw/...; the ratio is layer time over
raw time, for the median and for the fastest repetition (min) when the run has repetitions.
A Group/FileOrder/... benchmark is paired with Group/Raw/... the same way (raw over file order:
what giving Box2D the static bodies in a spatial order gains). Beside the times, the heap
allocations per unit of work of both sides (the counting allocator of the bench binary).
"""
import json
import re
import sys

# Largest acceptable layer/raw ratio per group; groups without one are informative only.
TARGETS = {"Query": 1.10, "Frame": 1.15, "FrameAtRest": 1.15, "FrameAtRestListener": 1.15,
           "Actions": 4.0, "Actions4": 4.0, "Transition": 4.0, "Shake": 2.0,
           "ContainsCount": 3.0, "BoundCollider": 1.5}
# Work units in one benchmark iteration, for the per-unit times printed.
UNITS = {"Query": (1024, "ray"), "Trace": (1, "trace"), "Frame": (1, "step"),
         "FrameAtRest": (1, "step"), "FrameAtRestListener": (1, "step"),
         "Actions": (1000, "machine"), "Actions4": (1000, "machine"),
         "Transition": (1000, "machine"), "Shake": (1000, "object"),
         "ContainsCount": (100000, "item"), "BoundCollider": (100, "collider"),
         "CameraEdge": (1, "frame")}
TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
# (first, second) variants paired in that order: first / second.
PAIRS = [("Layer", "Raw"), ("Raw", "FileOrder")]


def load(path):
    with open(path) as f:
        data = json.load(f)
    times = {}  # (run name, statistic) -> real time in ns per iteration
    allocs = {}  # (run name, statistic) -> allocations per unit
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
            if "allocs" in b:
                allocs.setdefault((b["run_name"], "all"), []).append(b["allocs"])
        else:
            times[key] = t
            if "allocs" in b:
                allocs[key] = b["allocs"]
    for table in (times, allocs):
        for (name, stat), values in list(table.items()):
            if stat == "all":
                values = sorted(values)
                table.setdefault((name, "median"), values[len(values) // 2])
                table.setdefault((name, "min"), values[0])
    return times, allocs


def group_and_variant(name):
    parts = name.split("/")
    return parts[0], (parts[1] if len(parts) > 1 else "")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    times, allocs = load(sys.argv[1])
    names = sorted({name for name, _ in times})
    # "1st" is the layer (or Box2D in the spatial order), "2nd" raw Box2D (or the file order).
    print(f"{'pair':<34}{'median 1st':>14}{'median 2nd':>14}{'ratio':>7}{'min 1st':>14}"
          f"{'min 2nd':>14}{'ratio':>7}{'allocs 1st':>11}{'allocs 2nd':>11}  target")
    failed = False
    for first_variant, second_variant in PAIRS:
        for first in names:
            group, variant = group_and_variant(first)
            if variant != first_variant:
                continue
            second = first.replace("/" + first_variant, "/" + second_variant, 1)
            if (second, "median") not in times and (second, "min") not in times:
                continue
            count, unit = UNITS.get(group, (1, "iteration"))
            label = re.sub(r"/iterations:\d+", "", first.replace("/" + first_variant, "", 1))
            label += "" if first_variant == "Layer" else " raw/file order"
            row = f"{label:<34}"
            ratios = []
            for stat in ("median", "min"):
                a, b = times.get((first, stat)), times.get((second, stat))
                if a is None or b is None:
                    row += f"{'-':>14}{'-':>14}{'-':>7}"
                    continue
                ratios.append(a / b)
                row += f"{a / count / 1e3:>8.3f} us/{unit:<3}{b / count / 1e3:>8.3f} us/{unit:<3}"
                row += f"{a / b:>7.3f}"
            for name in (first, second):
                n = allocs.get((name, "median"))
                row += f"{'-':>11}" if n is None or n < 0 else f"{n:>11.2f}"
            target = TARGETS.get(group) if first_variant == "Layer" else None
            if target is not None and ratios:
                met = min(ratios) <= target and ratios[0] <= target
                failed |= not met
                row += f"  {target:.2f} {'met' if met else 'MISSED'}"
            print(row)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
