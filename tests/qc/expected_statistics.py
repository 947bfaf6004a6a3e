#!/usr/bin/env python3
"""Expected values for QcStatisticsTest.cpp, worked out independently of the
C++ code from the formulas as the user guide states them. Run it and paste
the printed rows into the test's tables when a case is added."""
import math

T99 = {6: 3.143, 7: 2.998}  # Student's t, one-sided 99 %


def quadratic_fit(points):
    # y = b x + c x^2 through the origin: with r = y / x, c is the mean slope
    # of r between neighbouring levels, b the mean of r - c x.
    xs = [p[0] for p in points]
    rs = [p[1] / p[0] for p in points]
    if len(points) == 1:
        return rs[0], 0.0
    slopes = [(rs[k] - rs[k - 1]) / (xs[k] - xs[k - 1]) for k in range(1, len(points))]
    c = sum(slopes) / len(slopes)
    b = sum(rs[k] - c * xs[k] for k in range(len(points))) / len(points)
    return b, c


def stats(points, fit):
    if fit == "quadratic":
        b, c = quadratic_fit(points)
        back = [b * x + c * x * x for x, _ in points]
    else:  # point to point passes through every level
        back = [y for _, y in points]
    ys = [y for _, y in points]
    n = len(points)
    mean_y = sum(ys) / n
    ss_tot = sum((y - mean_y) ** 2 for y in ys)
    ss_res = sum((bc - y) ** 2 for bc, y in zip(back, ys))
    r2 = 1 - ss_res / ss_tot
    rf = [x / y for x, y in points]
    mean_rf = sum(rf) / n
    s_rf = math.sqrt(sum((v - mean_rf) ** 2 for v in rf) / (n - 1))
    err = [100 * (bc - y) / y for bc, y in zip(back, ys)]
    return r2, math.sqrt(max(r2, 0)), mean_rf, 100 * s_rf / mean_rf, back, err


CURVES = [
    ("point to point, linear response", "linear", [(100, 10), (600, 50), (1000, 100)]),
    ("point to point, bending response", "linear", [(100, 10), (1000, 50), (3000, 100)]),
    ("quadratic, slight bend", "quadratic", [(100, 10), (520, 50), (1000, 100)]),
    ("quadratic, scattered levels", "quadratic", [(100, 10), (300, 50), (1000, 60), (1200, 100)]),
]

for name, fit, points in CURVES:
    r2, r, mean_rf, rsd, back, err = stats(points, fit)
    print(f"// {name}")
    print(f"r2 {r2:.9g} r {r:.9g} rfMean {mean_rf:.9g} rfRsd {rsd:.9g}")
    print("back", " ".join(f"{v:.9g}" for v in back))
    print("err%", " ".join(f"{v:.9g}" for v in err))

for reps in ([1.0, 1.1, 0.9, 1.05, 0.95, 1.08, 0.92], [2.0, 2.4, 1.7, 2.2, 1.9, 2.1, 2.3, 1.8]):
    n = len(reps)
    m = sum(reps) / n
    s = math.sqrt(sum((v - m) ** 2 for v in reps) / (n - 1))
    print(f"mdl n {n} mean {m:.9g} s {s:.9g} t {T99[n - 1]} mdl {T99[n - 1] * s:.9g}")

for a, b in ((10, 12), (10, 13), (20, 9), (5, 0)):
    print(f"rpd {a} {b} {100 * abs(a - b) / ((a + b) / 2):.9g}")

checks = [100, 102, 98, 101, 99, 100, 103, 97, 100, 101, 100, 99, 101, 100, 130]
m = sum(checks) / len(checks)
s = math.sqrt(sum((v - m) ** 2 for v in checks) / (len(checks) - 1))
print(f"chart mean {m:.12g} s {s:.12g} -3s {m - 3 * s:.12g} +3s {m + 3 * s:.12g}",
      "beyond 3s", [i for i, v in enumerate(checks) if abs(v - m) > 3 * s])
