#!/usr/bin/python3
"""Reference results for the picture operations and the tone curves, written
with numpy straight from the rules, for tst_picreference to compare against.

    picreference.py FOLDER

FOLDER holds manifest.json and the raw input pictures (8-bit, channels
interleaved, rows packed; 4-channel pictures are B, G, R, A). The results are
written beside them under the names the manifest gives.
"""
import json
import os
import sys

import numpy as np


def load(folder, item):
    data = np.fromfile(os.path.join(folder, item["file"]), dtype=np.uint8)
    return data.reshape(item["h"], item["w"], item["c"])


def limit(v):
    return np.clip(v, 0, 255).astype(np.uint8)


def trunc_limit(v):
    return limit(np.trunc(np.clip(v, -1.0, 256.0)))


# Picture operations on B, G, R, A pictures (int64 for the integer rules).

def op_cool(img, delta):
    out = img.copy()
    out[..., 0] = limit(img[..., 0].astype(np.int64) + delta)
    out[..., 3] = 255
    return out


def op_warm(img, delta):
    out = img.copy()
    for ch in (1, 2):
        out[..., ch] = limit(img[..., ch].astype(np.int64) + delta)
    out[..., 3] = 255
    return out


def op_light(img, brightness, contrast):
    factor = np.float64(brightness) * 0.03
    out = img.copy()
    for ch in range(3):
        v = (img[..., ch].astype(np.float64) * factor - 150 + contrast).astype(np.float32)
        out[..., ch] = trunc_limit(v)
    out[..., 3] = 255
    return out


def op_grey(img, delta):
    r = img[..., 2].astype(np.int64)
    g = img[..., 1].astype(np.int64)
    v = (2 * r + g) // 3 + delta
    grey = np.where(v > 255, 255, np.where(v <= 0, 0, v)).astype(np.uint8)
    out = img.copy()
    for ch in range(3):
        out[..., ch] = grey
    out[..., 3] = 255
    return out


BLUR = np.array([[0, 0, 1, 0, 0],
                 [0, 1, 3, 1, 0],
                 [1, 3, 7, 3, 1],
                 [0, 1, 3, 1, 0],
                 [0, 0, 1, 0, 0]], dtype=np.int64)
SHARPEN = np.array([[0, -1, 0],
                    [-1, 5, -1],
                    [0, -1, 0]], dtype=np.int64)


def weighted_sums(img, kernel):
    """Sum of K[i][j] * C(x + i - r, y + j - r) over the interior; i runs
    along x, j along y."""
    size = kernel.shape[0]
    r = size // 2
    h, w = img.shape[:2]
    src = img[..., :3].astype(np.int64)
    acc = np.zeros((h - 2 * r, w - 2 * r, 3), dtype=np.int64)
    for i in range(size):
        for j in range(size):
            acc += kernel[i][j] * src[j:h - 2 * r + j, i:w - 2 * r + i]
    return acc


def op_filter(img, kernel, divisor):
    r = kernel.shape[0] // 2
    h, w = img.shape[:2]
    out = img.copy()
    if w < 2 * r + 1 or h < 2 * r + 1:
        return out
    sums = weighted_sums(img, kernel)
    if divisor != 1:
        sums = sums // divisor  # sums are never negative here
    out[r:h - r, r:w - r, :3] = limit(sums)
    out[r:h - r, r:w - r, 3] = 255
    return out


def op_contrast(img, p):
    out = img.copy()
    c = img[..., :3].astype(np.int64)
    if 1 <= p <= 99:
        k = np.float32(1.0 / (1.0 - p / 100.0) - 1.0)
        v = c.astype(np.float32) + (c - 127).astype(np.float32) * k
        assert v.dtype == np.float32
    else:
        v = c + ((c - 127) * p) / 100.0
        assert v.dtype == np.float64
    out[..., :3] = trunc_limit(v)
    return out


def run_job(img, job):
    op, p1, p2 = job["op"], job["p1"], job["p2"]
    if op == 1:
        return op_cool(img, p1)
    if op == 2:
        return op_warm(img, p1)
    if op == 3:
        return op_light(img, p1, p2)
    if op == 4:
        return op_grey(img, p1)
    if op == 6:
        return op_filter(img, BLUR, 27)
    if op == 7:
        return op_filter(img, SHARPEN, 1)
    if op == 9:
        return op_contrast(img, p1)
    raise ValueError("no reference for operation %d" % op)


# Tone curves.

def calc_values(points):
    """Output level for every input level: natural cubic spline in Hermite
    form through the points (x strictly rising; later points at or left of
    the one before are left out)."""
    pts = []
    for x, y in points:
        if not pts or x > pts[-1][0]:
            pts.append((x, y))
    n = len(pts)
    levels = np.arange(256)
    if n < 2:
        return 255.0 - levels
    x0, y0 = pts[0]
    xl, yl = pts[-1]
    values = np.empty(256, dtype=np.float64)
    values[levels < x0] = y0
    values[levels >= xl] = yl
    inside = (levels >= x0) & (levels < xl)
    if n == 2:
        k = float(yl - y0) / float(xl - x0)
        values[inside] = np.clip(y0 + (levels[inside] - x0) * k, 0, 255)
        return values

    x = np.array([p[0] - x0 for p in pts], dtype=np.float64)
    y = np.array([p[1] for p in pts], dtype=np.float64)
    h = x[1:] - x[:-1]
    c = np.zeros(n - 1)
    d = np.zeros(n - 1)
    c[0] = -0.5
    d[0] = 3 * (y[1] - y[0]) / (2 * h[0])
    for j in range(1, n - 1):
        a = h[j - 1] / (h[j - 1] + h[j])
        b = 1 - a
        r = b * (y[j] - y[j - 1]) / h[j - 1] + a * (y[j + 1] - y[j]) / h[j]
        q = 2 + b * c[j - 1]
        c[j] = -a / q
        d[j] = (3 * r - b * d[j - 1]) / q
    m = np.zeros(n)
    m[n - 1] = (3 * (y[n - 1] - y[n - 2]) / h[n - 2] - d[n - 2]) / (2 + c[n - 2])
    for j in range(n - 2, -1, -1):
        m[j] = c[j] * m[j + 1] + d[j]

    t = (levels[inside] - x0).astype(np.float64)
    k = np.minimum(np.searchsorted(x[1:], t, side="left"), n - 2)  # first k with t <= x[k+1]
    hk = h[k]
    u = (x[k + 1] - t) / hk
    s = (t - x[k]) / hk
    u2 = u * u
    u3 = u2 * u
    s2 = s * s
    s3 = s2 * s
    spline = (3 * u2 - 2 * u3) * y[k] + hk * (u2 - u3) * m[k] + (3 * s2 - 2 * s3) * y[k + 1] \
        - hk * (s2 - s3) * m[k + 1]
    values[inside] = np.clip(spline, 0, 255)
    return values


def build_tables(curves):
    table = np.zeros((3, 256), dtype=np.uint8)
    for ch, name in enumerate(("blue", "green", "red")):
        table[ch] = trunc_limit(calc_values(curves[name]))
    every = trunc_limit(calc_values(curves["all"]))
    for ch in range(3):
        table[ch] = every[table[ch]]
    return table


def apply_curves(table, img, mask):
    out = img.copy()
    for ch in range(3):
        k = img[..., ch].astype(np.float64)
        t = table[ch][img[..., ch]].astype(np.float64)
        if mask is None:
            out[..., ch] = table[ch][img[..., ch]]
        else:
            l = mask[..., 0].astype(np.float64)
            out[..., ch] = np.trunc(t * l / 255 + k * (255 - l) / 255).astype(np.uint8)
    return out


def main(folder):
    with open(os.path.join(folder, "manifest.json"), encoding="utf-8") as f:
        manifest = json.load(f)
    pictures = [load(folder, item) for item in manifest["pictures"]]
    for job in manifest["jobs"]:
        run_job(pictures[job["picture"]], job).tofile(os.path.join(folder, job["out"]))
    for curve in manifest["curves"]:
        calc_values(curve["points"]).astype("<f8").tofile(os.path.join(folder, curve["out"]))
    for case in manifest["curveSets"]:
        table = build_tables(case["curves"])
        table.tofile(os.path.join(folder, case["tablesOut"]))
        for application in case["applications"]:
            mask = None if application["mask"] < 0 else pictures[application["mask"]]
            result = apply_curves(table, pictures[application["picture"]], mask)
            result.tofile(os.path.join(folder, application["out"]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
