#!/usr/bin/python3
"""Reference of the colour and sharpness verdict, written plainly with OpenCV
and numpy: 256 threshold passes, explicit neighbour sums.

    reference.py PICTURE...

Prints one JSON object per picture: the expected standard output lines, the
verdict and the measured values."""

import json
import sys

import cv2
import numpy as np


def check(path):
    pic = cv2.imread(path, cv2.IMREAD_UNCHANGED)
    if pic.ndim == 3 and pic.shape[2] == 4:
        pic = cv2.cvtColor(pic, cv2.COLOR_BGRA2BGR)
    rows, cols = pic.shape[:2]
    area = pic[150:rows - 150, 75:cols - 75]
    n = area.shape[0] * area.shape[1]
    hsv = cv2.cvtColor(area, cv2.COLOR_BGR2HSV)
    h, s, v = (int(hsv[:, :, i].astype(np.int64).sum()) / n for i in range(3))
    name = ""
    if ((0 < h < 10) or (156 < h < 180)) and 43 < s < 255 and 46 < v < 255:
        name = "red"
    if 35 < h < 77 and 43 < s < 255 and 46 < v < 255:
        name = "green"
    lines = ["colorName:" + name]

    grey = cv2.cvtColor(area, cv2.COLOR_BGR2GRAY)
    mean = int(grey.astype(np.int64).sum()) // n
    g = grey.astype(np.int32)
    even_rows = (g.shape[0] // 2) * 2
    vert = (g[0:even_rows:2, :] + g[1:even_rows:2, :]) >> 1
    even_cols = (g.shape[1] // 2) * 2
    horiz = (g[:, 0:even_cols:2] + g[:, 1:even_cols:2]) >> 1
    v_value = int(np.abs(mean - vert).max()) if vert.size else 0
    h_value = int(np.abs(mean - horiz).max()) if horiz.size else 0
    lines += ["vValue:%d" % v_value, "hValue:%d" % h_value]

    blur = cv2.GaussianBlur(grey, (3, 3), 0)
    b = np.pad(blur.astype(np.int32), 1, mode="reflect")  # reflect-101
    lap = b[:-2, 1:-1] + b[2:, 1:-1] + b[1:-1, :-2] + b[1:-1, 2:] - 4 * b[1:-1, 1:-1]
    lap_max = int(np.clip(lap, 0, 255).max())

    w1 = w2 = 0
    for t in range(256):
        _, binary = cv2.threshold(blur, t, 255, cv2.THRESH_BINARY)
        ratio = int(np.count_nonzero(binary == 255)) / (blur.shape[0] * blur.shape[1])
        if 0.05 < ratio < 0.95:
            w1 += 1
        elif 0 < ratio < 1:
            w2 += 1

    limits = {"red": (14, 89, 36), "green": (15, 89, 59)}
    if name in limits and w1 <= limits[name][0] and w2 <= limits[name][1] and lap_max <= limits[name][2]:
        lines.append("scan  is good")
        result = 0
    elif name in limits:
        lines.append(" weight1:%d weight2:%d lapMax:%d" % (w1, w2, lap_max))
        lines.append("scan not good")
        result = -1
    else:
        lines.append("I don't konw the color")
        result = -1
    return {"path": path, "lines": lines, "result": result, "weight1": w1, "weight2": w2,
            "lapMax": lap_max, "vValue": v_value, "hValue": h_value, "meanGray": mean}


if __name__ == "__main__":
    for p in sys.argv[1:]:
        print(json.dumps(check(p)))
