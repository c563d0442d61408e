#!/usr/bin/env python3
"""Writes a board picture as spark erosion sees a real two-layer design's top side: white is the
copper that stays (thin tracks, fine-pitch pads, vias, ground zones with thermal reliefs), black
the copper to burn away (the 0.2 mm clearances around everything in a zone, and all the copper
outside the zones). 600 dpi, 1 bit per pixel, as tools/make_board.py writes; drawn from a seed,
so each seed is another board and the same seed the same picture on every run.

Usage: tools/make_pcb_board.py SEED OUTPUT [WIDTH_MM HEIGHT_MM]   (default 40 x 30 mm)
"""

import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_board import PX_PER_MM, Canvas, bmp_bytes  # noqa: E402

CLEARANCE_MM = 0.2  # between a zone and any copper not on its net
BURN, KEEP = 1, 0  # black, white


class Design:
    def __init__(self, rnd, width_mm, height_mm):
        self.rnd = rnd
        self.w, self.h = width_mm, height_mm
        self.pads = []  # (cx, cy, w, h, ground)
        self.vias = []  # (cx, cy)
        self.tracks = []  # (points, width)
        self.zones = []  # (x0, y0, x1, y1)

    def place(self):
        rnd = self.rnd
        # ground pours over most of the board, and a strip of bare copper to burn
        x0, y0 = rnd.uniform(0, self.w * 0.15), rnd.uniform(0, self.h * 0.15)
        self.zones.append((x0, y0, self.w - rnd.uniform(0, self.w * 0.3), self.h - rnd.uniform(0, self.h * 0.15)))
        parts = []
        for gx in range(2, int(self.w) - 9, 11):
            for gy in range(2, int(self.h) - 9, 11):
                kind = rnd.choice(["qfp", "tssop", "chips", "sot"])
                parts.append(getattr(self, kind)(gx + rnd.uniform(0, 1.5), gy + rnd.uniform(0, 1.5)))
        # neighbouring parts wired pin to pin, in order along their sides, so tracks seldom cross
        for a, b in zip(parts, parts[1:]):
            ends = sorted(a, key=lambda p: p[1])[:: max(1, len(a) // 6)]
            starts = sorted(b, key=lambda p: p[1])[:: max(1, len(b) // 6)]
            for pa, pb in zip(ends, starts):
                self.route(pa, pb, rnd.choice([0.15, 0.2, 0.2, 0.25, 0.4]))
        for part in parts:  # fan-out stubs to vias
            for px, py in part:
                if rnd.random() < 0.2:
                    end = (px + rnd.choice([-1, 1]) * rnd.uniform(0.8, 2.0), py + rnd.uniform(-1, 1))
                    self.tracks.append(([(px, py), end], 0.2))
                    self.vias.append(end)
        for pad in self.pads:
            if rnd.random() < 0.15:
                pads = list(pad)
                pads[4] = True
                self.pads[self.pads.index(pad)] = tuple(pads)

    def pad(self, cx, cy, w, h):
        self.pads.append((cx, cy, w, h, False))
        return (cx, cy)

    def qfp(self, x, y, per_side=12, pitch=0.5):
        span = per_side * pitch + 1.2
        pins = []
        for i in range(per_side):
            t = i * pitch
            pins += [self.pad(x, y + 0.8 + t, 1.2, 0.25), self.pad(x + span, y + 0.8 + t, 1.2, 0.25),
                     self.pad(x + 0.8 + t, y, 0.25, 1.2), self.pad(x + 0.8 + t, y + span, 0.25, 1.2)]
        return pins

    def tssop(self, x, y, pins=10, pitch=0.65):
        out = []
        for i in range(pins):
            out += [self.pad(x, y + i * pitch, 1.5, 0.35), self.pad(x + 5.8, y + i * pitch, 1.5, 0.35)]
        return out

    def chips(self, x, y):
        out = []
        for i in range(4):
            out += [self.pad(x, y + i * 1.6, 0.8, 0.9), self.pad(x + 1.5, y + i * 1.6, 0.8, 0.9)]
        return out

    def sot(self, x, y):
        return [self.pad(x, y, 0.6, 0.7), self.pad(x + 1.9, y, 0.6, 0.7),
                self.pad(x + 0.95, y + 2.2, 0.6, 0.7)]

    def route(self, a, b, width):
        (xa, ya), (xb, yb) = a, b
        dx, dy = xb - xa, yb - ya
        diag = min(abs(dx), abs(dy))
        mid = (xa + math.copysign(diag, dx), ya + math.copysign(diag, dy))
        self.tracks.append(([a, mid, b], width))

    def draw(self, canvas):
        for x0, y0, x1, y1 in self.zones:
            canvas.polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], KEEP)
        grow = CLEARANCE_MM
        for cx, cy, w, h, _ in self.pads:
            canvas.rect(cx, cy, w + 2 * grow, h + 2 * grow, BURN)
        for points, width in self.tracks:
            for a, b in zip(points, points[1:]):
                canvas.segment(a, b, width + 2 * grow, BURN)
        for cx, cy in self.vias:
            canvas.disc(cx, cy, 0.3 + grow, BURN)
        for points, width in self.tracks:
            for a, b in zip(points, points[1:]):
                canvas.segment(a, b, width, KEEP)
        for cx, cy, w, h, ground in self.pads:
            canvas.rect(cx, cy, w, h, KEEP)
            if ground:  # a thermal relief: four spokes across the clearance into the zone
                for sx, sy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                    reach = max(w, h) / 2 + grow + 0.1
                    canvas.segment((cx, cy), (cx + sx * reach, cy + sy * reach), 0.25, KEEP)
        for cx, cy in self.vias:
            canvas.disc(cx, cy, 0.3, KEEP)
            canvas.disc(cx, cy, 0.15, BURN)  # the drill


def main():
    if len(sys.argv) not in (3, 5):
        sys.exit(__doc__)
    seed, out = int(sys.argv[1]), sys.argv[2]
    width_mm, height_mm = (float(sys.argv[3]), float(sys.argv[4])) if len(sys.argv) == 5 else (40, 30)
    canvas = Canvas(round(width_mm * PX_PER_MM), round(height_mm * PX_PER_MM))
    canvas.rows = [bytearray([BURN]) * canvas.width for _ in range(canvas.height)]
    design = Design(random.Random(seed), width_mm, height_mm)
    design.place()
    design.draw(canvas)
    with open(out, "wb") as f:
        f.write(bmp_bytes(canvas))
    black = sum(row.count(BURN) for row in canvas.rows)
    print(f"{out}: {canvas.width} x {canvas.height} pixels, "
          f"{100.0 * black / (canvas.width * canvas.height):.1f}% black")


if __name__ == "__main__":
    main()
