#!/usr/bin/python3
"""Reference of the scan-image quality test, written plainly with OpenCV and
numpy: slicing for the blocks, a loop over the found spots.

    scantest_reference.py CASE.json

CASE.json holds: picture, upper, lower, roi [x, y, w, h], contours
[[[x, y], ...], ...], config (text) and out (result picture path).
Prints one JSON object: the expected standard output lines, the result and
the marked points. The diagnostic pictures go to ../bin of the working
directory like the tested code's."""

import json
import math
import sys

import cv2
import numpy as np

COLORS = [
    ("red", 0, 10, 43, 255, 46, 255), ("red", 156, 180, 43, 255, 46, 255),
    ("orange", 11, 25, 43, 255, 46, 255), ("yellow", 26, 34, 43, 255, 46, 255),
    ("green", 35, 77, 43, 255, 46, 255), ("cyan", 78, 99, 43, 255, 46, 255),
    ("blue", 100, 124, 43, 255, 46, 255), ("purple", 125, 155, 43, 255, 46, 255),
    ("black", 0, 180, 0, 255, 0, 46), ("grey", 0, 180, 0, 43, 46, 220),
    ("white", 0, 180, 0, 30, 221, 255),
]


def write(path, pic):
    try:
        cv2.imwrite(path, pic)
    except cv2.error:
        pass


def run(case):
    lines = []
    result = {"lines": lines, "marks": []}
    pic = cv2.imread(case["picture"], cv2.IMREAD_UNCHANGED)
    if pic is None:
        result["ret"] = -1
        return result
    if pic.dtype != np.uint8 or (pic.ndim == 3 and pic.shape[2] not in (3, 4)):
        lines.append("unsupported picture layout")
        result["ret"] = -1
        return result
    if pic.ndim == 2:
        pic = cv2.cvtColor(pic, cv2.COLOR_GRAY2BGR)
    rows, cols = pic.shape[:2]
    contours = [np.array(c, dtype=np.int32).reshape(-1, 1, 2) for c in case["contours"]]
    canvas = np.zeros((rows, cols), np.uint8)
    for i in range(len(contours)):
        cv2.drawContours(canvas, contours, i, 255, -1, cv2.LINE_8)
    write("../bin/canvas.jpg", canvas)
    x, y, w, h = case["roi"]
    lines.append("mask.size():%d" % len(contours))
    lines.append("roi:[%d x %d from (%d, %d)]" % (w, h, x, y))
    if x == 0 and y == 0 and w == 0 and h == 0:
        x, y, w, h = 75, 150, cols - 150, rows - 300
    x0, y0 = max(x, 0), max(y, 0)
    x1, y1 = min(x + w, cols), min(y + h, rows)
    if w <= 0 or h <= 0 or x1 <= x0 or y1 <= y0:
        lines.append("roi is outside the picture")
        result["ret"] = -1
        return result
    area = pic[y0:y1, x0:x1].copy()
    mask = canvas[y0:y1, x0:x1].copy()

    hsv = cv2.cvtColor(pic, cv2.COLOR_BGR2HSV)
    hm, sm, vm = (float(hsv[:, :, i].astype(np.float64).mean()) for i in range(3))
    name = ""
    for row in COLORS:
        if row[1] <= hm <= row[2] and row[3] <= sm <= row[4] and row[5] <= vm <= row[6]:
            name = row[0]
    lines.append("colorName:" + name)

    grey = cv2.cvtColor(area, cv2.COLOR_BGR2GRAY)
    ah, aw = area.shape[:2]
    bw, bh = aw // 24, ah // 40
    means = []
    for i in range(40):
        for j in range(24):
            bx, by = j * aw // 24, i * ah // 40
            blk = area[by:by + bh, bx:bx + bw, 0]
            means.append(int(blk.astype(np.int64).sum()) // blk.size if blk.size else 0)
    bmax = max([0] + means)
    bmin = min([255] + means)
    try:
        config = json.loads(case["config"])
        bound = config["blockMean"] if isinstance(config, dict) else None
    except (ValueError, KeyError):
        bound = None
    if not isinstance(bound, int) or isinstance(bound, bool) or not -2**31 <= bound < 2**31:
        lines.append("config has no integer blockMean")
        result["ret"] = -1
        return result
    lines.append("blockMean:%d" % bound)
    lines.append("blockMax:%d,blockMin:%d,blockDiff:%d" % (bmax, bmin, bmax - bmin))
    if bmax - bmin >= bound:
        result["ret"] = -1
        return result

    write("../bin/gray.jpg", grey)
    blur = cv2.GaussianBlur(grey, (9, 9), 1.2, sigmaY=1.2)
    mean = int(blur.astype(np.int64).sum()) // blur.size
    lines.append("meanGray:%d" % mean)
    diff = blur.astype(np.int32) - mean
    spots = np.argwhere(((diff < case["lower"]) | (diff > case["upper"])) & (mask == 0))
    last = (0, 0)
    for r, c in spots:
        r, c = int(r), int(c)
        if round(math.sqrt((r - last[0]) ** 2 + (c - last[1]) ** 2)) > 65:
            at = (x0 + c, y0 + r)
            cv2.circle(pic, at, 20, (255, 255, 255), 5, cv2.LINE_8)
            cv2.circle(pic, at, 30, (0, 0, 0), 5, cv2.LINE_8)
            result["marks"].append([at[0], at[1]])
            last = (r, c)
    lines.append("grayMin:%d" % int(blur.min()))
    lines.append("grayMax:%d" % int(blur.max()))
    write("../bin/blur.jpg", blur)
    write("../bin/color.jpg", pic)
    write(case["out"], pic)
    result["ret"] = -1 if len(spots) else 0
    return result


if __name__ == "__main__":
    with open(sys.argv[1]) as f:
        print(json.dumps(run(json.load(f))))
