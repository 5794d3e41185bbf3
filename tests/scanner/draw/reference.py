#!/usr/bin/python3
"""Reference of the image filters and the background replacement, written with
OpenCV and numpy (float32 for the distortions). Each command compares the
program's output with the reference and prints the largest difference; the
exit code is 1 when it is above the allowed one.

    reference.py blur IN OUT SIGMA
    reference.py highpass IN OUT SIGMA
    reference.py ripple IN OUT CX CY RADIUS DIVISOR WAVELENGTH AMPLITUDE
    reference.py twirl IN OUT STRENGTH CX CY FRACTION
    reference.py kaleidoscope IN OUT
    reference.py reticulated IN OUT.yml
    reference.py background IN OUT COLORTYPE SEED
    reference.py --serve

With --serve it reads one command a line from standard input, its words
separated by tabs, and answers each with one line: the exit code, a tab and
the message (OpenCV is loaded once).
"""

import sys

import cv2
import numpy as np

f32 = np.float32
PI = f32(np.pi)
HALF_PI = f32(np.pi / 2)
TWO_PI = f32(2 * np.pi)


def limit(v, n):
    v = np.where(v >= 0, v, f32(0))  # not a number becomes 0 as well
    return np.where(v >= f32(n - 1), f32(n - 2), v).astype(f32)


def sample(src, sx, sy, clamp):
    rows, cols = src.shape[:2]
    sx = limit(sx, cols)
    sy = limit(sy, rows)
    x0 = sx.astype(np.int64)
    y0 = sy.astype(np.int64)
    fx = (sx - x0.astype(f32))[..., None]
    fy = (sy - y0.astype(f32))[..., None]
    s = src.astype(f32)
    one = f32(1)
    v = ((one - fx) * (one - fy) * s[y0, x0] + fx * (one - fy) * s[y0, x0 + 1]
         + fy * (one - fx) * s[y0 + 1, x0] + fx * fy * s[y0 + 1, x0 + 1])
    if clamp:
        v = np.clip(v, f32(0), f32(255))
    return np.minimum(v.astype(np.int64), 255).astype(np.uint8)


def grid(src):
    rows, cols = src.shape[:2]
    y, x = np.mgrid[0:rows, 0:cols]
    return x.astype(f32), y.astype(f32)


def triangle(x):
    f = np.fmod(x, f32(1)).astype(f32)
    return np.where(f < f32(0.5), f32(2) * f, f32(2) * (f32(1) - f)).astype(f32)


def ripple(src, cx, cy, radius, divisor, wavelength, amplitude):
    rows, cols = src.shape[:2]
    radius = f32(radius)
    if radius == 0:
        radius = f32(min(rows, cols) // 2)
    if wavelength == 0:
        wavelength = int(radius * f32(0.5))
    if amplitude == 0:
        amplitude = int(wavelength / 4)
    if radius == 0 or wavelength == 0:
        return src.copy()
    phase = PI / f32(divisor) if f32(divisor) > 2 else PI / f32(4)
    wave, amp = f32(wavelength), f32(amplitude)
    x, y = grid(src)
    dx = x - f32(cx)
    dy = y - f32(cy)
    d2 = dx * dx + dy * dy
    with np.errstate(all="ignore"):
        r = np.sqrt(d2)
        a = np.sin(TWO_PI * r / wave - phase) * amp
        p = a * (radius - r) / radius * wave / (r + f32(0.0001))
        inside = d2 <= radius * radius
        sx = np.where(inside, x + p * dx, x)
        sy = np.where(inside, y + p * dy, y)
    return sample(src, sx, sy, False)


def twirl(src, strength, cx, cy, fraction):
    rows, cols = src.shape[:2]
    m = min(rows, cols)
    radius = f32(m) * f32(fraction)
    if radius == 0:
        radius = f32(m // 2)
    if radius == 0:
        return src.copy()
    if cx == 0 and cy == 0:
        cx, cy = f32(cols) * f32(0.5), f32(rows) * f32(0.5)
    cx, cy = f32(cx), f32(cy)
    r2 = radius * radius
    x, y = grid(src)
    dx = x - cx
    dy = y - cy
    d2 = dx * dx + dy * dy
    with np.errstate(all="ignore"):
        n = np.sqrt(d2 / r2)
        p = np.power(np.sin(n * HALF_PI), f32(-strength))
        tx = p * dx
        ty = p * dy
        theta = (f32(1) - n) * (f32(1) - n) * HALF_PI
        c, s = np.cos(theta), np.sin(theta)
        inside = (d2 <= r2) & (d2 != 0)
        sx = np.where(inside, cx + tx * c - ty * s, x)
        sy = np.where(inside, cy + tx * s + ty * c, y)
    return sample(src, sx, sy, False)


def kaleidoscope(src):
    rows, cols = src.shape[:2]
    cx, cy = f32(cols) * f32(0.5), f32(rows) * f32(0.5)
    x, y = grid(src)
    dx = x - cx
    dy = y - cy
    theta = np.arctan2(dy, dx).astype(f32)
    r = np.sqrt(dx * dx + dy * dy)
    e = triangle((theta - HALF_PI) / PI * f32(4) * f32(0.5))
    f = f32(150) / np.cos(e)
    folded = triangle(r / f) * f
    phi = e + PI / f32(4)
    return sample(src, cx + folded * np.cos(phi), cy + folded * np.sin(phi), True)


def highpass(src, sigma):
    blurred = cv2.GaussianBlur(src, (0, 0), float(f32(sigma)), sigmaY=float(f32(sigma)),
                               borderType=cv2.BORDER_DEFAULT)
    out = src.copy()
    n = min(3, 1 if src.ndim == 2 else src.shape[2])
    detail = np.clip(src.astype(np.int32) - blurred.astype(np.int32) + 127, 0, 255).astype(np.uint8)
    if src.ndim == 2:
        return detail
    out[..., :n] = detail[..., :n]
    return out


def reticulated(src):
    inverted = cv2.bitwise_not(src)
    detail = highpass(inverted, 0.8).astype(f32) / f32(255)
    base = src.astype(f32) / f32(255)
    blended = base + f32(2) * detail - f32(1)
    return (blended * f32(255))[..., :3]


def background(src, color_type, seed):
    rows, cols = src.shape[:2]
    samples = src.reshape(-1, 3).astype(f32)
    cv2.setRNGSeed(seed)
    criteria = (cv2.TERM_CRITERIA_COUNT + cv2.TERM_CRITERIA_EPS, 10, 0.1)
    _, labels, _ = cv2.kmeans(samples, 4, None, criteria, 3, cv2.KMEANS_PP_CENTERS)
    labels = labels.reshape(rows, cols)
    mask = np.where(labels != labels[2, 2], 255, 0).astype(np.uint8)
    mask = cv2.erode(mask, cv2.getStructuringElement(cv2.MORPH_RECT, (3, 3)), iterations=1,
                     borderType=cv2.BORDER_CONSTANT)
    mask = cv2.GaussianBlur(mask, (3, 3), 0)
    colors = {0: (255, 0, 0), 1: (0, 255, 0), 2: (0, 0, 255)}
    color = np.array(colors.get(color_type, (255, 255, 255)), f32)
    w = (mask.astype(f32) / f32(255))[..., None]
    out = (src.astype(f32) * w + color * (f32(1) - w)).astype(np.uint8)
    return out[..., ::-1]


def read(path):
    return cv2.imread(path, cv2.IMREAD_UNCHANGED)


def report(want, got, allowed):
    if got is None or want.shape != got.shape:
        return 1, "shape differs: reference %s, program %s" % (want.shape, None if got is None else got.shape)
    diff = np.abs(want.astype(np.float64) - got.astype(np.float64))
    worst = float(diff.max()) if diff.size else 0.0
    return (0 if worst <= allowed else 1,
            "largest difference %g over %d values (allowed %g), %d differ"
            % (worst, diff.size, allowed, int(np.count_nonzero(diff))))


def run(cmd, args):
    src = read(args[0])
    if cmd == "blur":
        sigma = float(f32(float(args[2])))
        want = cv2.GaussianBlur(src, (0, 0), sigma, sigmaY=sigma, borderType=cv2.BORDER_DEFAULT)
        return report(want, read(args[1]), 0)
    if cmd == "highpass":
        return report(highpass(src, float(args[2])), read(args[1]), 0)
    if cmd == "ripple":
        cx, cy, radius, divisor, wl, amp = args[2:8]
        want = ripple(src, int(cx), int(cy), float(radius), float(divisor), int(wl), int(amp))
        return report(want, read(args[1]), 1)
    if cmd == "twirl":
        strength, cx, cy, fraction = args[2:6]
        return report(twirl(src, float(strength), int(cx), int(cy), float(fraction)), read(args[1]), 1)
    if cmd == "kaleidoscope":
        return report(kaleidoscope(src), read(args[1]), 1)
    if cmd == "reticulated":
        storage = cv2.FileStorage(args[1], cv2.FILE_STORAGE_READ)  # kept while its node is read
        got = storage.getNode("image").mat()
        storage.release()
        return report(reticulated(src), got, 1e-3)
    if cmd == "background":
        return report(background(src, int(args[2]), int(args[3])), read(args[1]), 0)
    return 2, "unknown command " + cmd


def serve():
    for line in sys.stdin:
        words = line.rstrip("\n").split("\t")
        try:
            code, message = run(words[0], words[1:])
        except Exception as e:  # a broken job answers, the others go on
            code, message = 2, "%s: %s" % (type(e).__name__, e)
        sys.stdout.write("%d\t%s\n" % (code, " ".join(message.split())))
        sys.stdout.flush()


if __name__ == "__main__":
    if sys.argv[1:] == ["--serve"]:
        serve()
        sys.exit(0)
    code, message = run(sys.argv[1], sys.argv[2:])
    print(message)
    sys.exit(code)
