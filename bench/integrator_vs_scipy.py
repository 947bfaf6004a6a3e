#!/usr/bin/python3
"""The integrator against the script a chemist writes instead.

Runs scipy's find_peaks + peak_widths + trapz on the integrator benchmark's
trace (the same 5112 samples), then bench_integrator at every filter level,
and prints per level the anchor (scipy), the figure (the integrator), their
ratio and the integrator's ns per step. Target at level 3: at least 10x.

Usage: bench/integrator_vs_scipy.py BUILD_DIR/bench/bench_integrator
Installs python3-scipy (Debian) when it is missing and the script runs as root.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time


def ensure_scipy():
    try:
        import scipy  # noqa: F401
    except ImportError:
        if os.geteuid() != 0:
            sys.exit("python3-scipy is missing: apt-get install python3-scipy")
        subprocess.run(["apt-get", "install", "-y", "python3-scipy"], check=True,
                       env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))


def scipy_microseconds(trace, rounds=7, repeat=200):
    import numpy as np
    from scipy.signal import find_peaks, peak_widths
    trapz = getattr(np, "trapezoid", None) or np.trapz
    y = np.asarray(trace, dtype=np.float64)

    def pipeline():
        peaks, _ = find_peaks(y, prominence=1.0)
        widths, _, left, right = peak_widths(y, peaks, rel_height=1.0)
        return [trapz(y[int(l):int(r) + 1]) for l, r in zip(left, right)]

    found = len(pipeline())
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        for _ in range(repeat):
            pipeline()
        times.append((time.perf_counter() - start) / repeat * 1e6)
    return statistics.median(times), found


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    bench = sys.argv[1]
    ensure_scipy()
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "trace.txt")
        subprocess.run([bench, "--write-trace", path], check=True)
        with open(path) as f:
            trace = [float(line) for line in f]
        out = os.path.join(tmp, "bench.json")
        subprocess.run([bench, "--benchmark_repetitions=7", "--benchmark_report_aggregates_only=true",
                        "--benchmark_format=json", "--benchmark_out=" + out, "--benchmark_out_format=json"],
                       check=True, stdout=subprocess.DEVNULL)
        with open(out) as f:
            results = json.load(f)["benchmarks"]
    anchor, found = scipy_microseconds(trace)
    print(f"trace: {len(trace)} samples; scipy finds {found} peaks")
    for r in results:
        if r.get("aggregate_name") != "median":
            continue
        level = r["run_name"].split("/")[-1]
        figure = r["real_time"]  # microseconds
        print(f"filter level {level}: anchor scipy {anchor:9.1f} us  figure {figure:7.1f} us  "
              f"ratio {anchor / figure:5.1f}x faster  ({r['ns_per_step']:.2f} ns/step, {int(r['peaks'])} peaks)")


if __name__ == "__main__":
    main()
