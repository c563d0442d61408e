#!/usr/bin/env python3
"""Writes examples/board.bmp: a plausible single-layer board drawn at 600 dpi, black copper.

The board is 100 x 160 mm (2362 x 3780 pixels), stored as a 1 bit per pixel Windows bitmap
(palette entry 0 black, entry 1 white, 23622 pixels per metre). It holds through-hole DIP
packages with drilled round pads, SMD rows (SOIC, QFP, 0805 passives), tracks from 0.25 mm to
2 mm wide with 45 degree bends, a pin header, mounting holes and a ground fill with clearances
and thermal spokes. Python 3 standard library only; the output is the same on every run.

Usage: tools/make_board.py [OUTPUT]   (default: examples/board.bmp beside this folder)
"""

import math
import os
import struct
import sys

DPI = 600
PX_PER_MM = DPI / 25.4
WIDTH_MM, HEIGHT_MM = 100.0, 160.0
WIDTH = round(WIDTH_MM * PX_PER_MM)  # 2362
HEIGHT = round(HEIGHT_MM * PX_PER_MM)  # 3780
CLEARANCE_MM = 0.5  # gap between the ground fill and anything not on ground
DRILL_MM = 0.8  # drill hole of a through-hole pad, left white


class Canvas:
    """One byte per pixel, 1 for copper. A pixel is inside a shape when its centre is."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.rows = [bytearray(width) for _ in range(height)]

    def span(self, y, x0, x1, value):
        """Sets pixels whose centres lie in [x0, x1] (pixel units) on row y."""
        if y < 0 or y >= self.height:
            return
        first = max(0, math.ceil(x0 - 0.5))
        last = min(self.width - 1, math.floor(x1 - 0.5))
        if last >= first:
            self.rows[y][first:last + 1] = bytes([value]) * (last - first + 1)

    def disc(self, cx, cy, radius, value):
        """A disc, centre and radius in millimetres."""
        cx, cy, r = cx * PX_PER_MM, cy * PX_PER_MM, radius * PX_PER_MM
        for y in range(math.floor(cy - r), math.ceil(cy + r) + 1):
            dy = y + 0.5 - cy
            if abs(dy) <= r:
                half = math.sqrt(r * r - dy * dy)
                self.span(y, cx - half, cx + half, value)

    def polygon(self, points, value):
        """A convex polygon, vertices in millimetres."""
        pts = [(x * PX_PER_MM, y * PX_PER_MM) for x, y in points]
        top = math.floor(min(p[1] for p in pts))
        bottom = math.ceil(max(p[1] for p in pts))
        for y in range(top, bottom + 1):
            yc = y + 0.5
            xs = []
            for (xa, ya), (xb, yb) in zip(pts, pts[1:] + pts[:1]):
                if (ya <= yc < yb) or (yb <= yc < ya):
                    xs.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            if len(xs) >= 2:
                self.span(y, min(xs), max(xs), value)

    def rect(self, cx, cy, w, h, value):
        self.polygon([(cx - w / 2, cy - h / 2), (cx + w / 2, cy - h / 2),
                      (cx + w / 2, cy + h / 2), (cx - w / 2, cy + h / 2)], value)

    def segment(self, a, b, width, value):
        """A straight track with round ends."""
        (xa, ya), (xb, yb) = a, b
        length = math.hypot(xb - xa, yb - ya)
        r = width / 2
        if length > 0:
            nx, ny = -(yb - ya) / length * r, (xb - xa) / length * r
            self.polygon([(xa + nx, ya + ny), (xb + nx, yb + ny),
                          (xb - nx, yb - ny), (xa - nx, ya - ny)], value)
        self.disc(xa, ya, r, value)
        self.disc(xb, yb, r, value)


class Board:
    """Collects features so the ground fill can be cut around them before they are drawn."""

    def __init__(self):
        self.pads = []  # (kind, cx, cy, w, h, drilled)
        self.tracks = []  # (points, width)
        self.ground_pads = []  # pads tied into the ground fill by thermal spokes
        self.holes = []  # mounting holes: (cx, cy, ring radius, hole radius)
        self.fills = []  # ground fill rectangles (x0, y0, x1, y1)

    def round_pad(self, cx, cy, d, drilled=True):
        self.pads.append(("round", cx, cy, d, d, drilled))
        return (cx, cy)

    def rect_pad(self, cx, cy, w, h, drilled=False):
        self.pads.append(("rect", cx, cy, w, h, drilled))
        return (cx, cy)

    def track(self, width, *points):
        self.tracks.append((list(points), width))

    def draw(self, canvas):
        for x0, y0, x1, y1 in self.fills:
            canvas.polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], 1)
        for pad in self.pads:
            self._pad(canvas, pad, CLEARANCE_MM, 0)
        for points, width in self.tracks:
            for a, b in zip(points, points[1:]):
                canvas.segment(a, b, width + 2 * CLEARANCE_MM, 0)
        for cx, cy, ring, _ in self.holes:
            canvas.disc(cx, cy, ring + CLEARANCE_MM, 0)
        for points, width in self.tracks:
            for a, b in zip(points, points[1:]):
                canvas.segment(a, b, width, 1)
        for pad in self.pads:
            self._pad(canvas, pad, 0.0, 1)
        for cx, cy in self.ground_pads:
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                reach = 1.0 + CLEARANCE_MM + 0.3
                canvas.segment((cx, cy), (cx + dx * reach, cy + dy * reach), 0.5, 1)
        for cx, cy, ring, hole in self.holes:
            canvas.disc(cx, cy, ring, 1)
            canvas.disc(cx, cy, hole, 0)
        for kind, cx, cy, w, h, drilled in self.pads:
            if drilled:
                canvas.disc(cx, cy, DRILL_MM / 2, 0)

    @staticmethod
    def _pad(canvas, pad, grow, value):
        kind, cx, cy, w, h, _ = pad
        if kind == "round":
            canvas.disc(cx, cy, w / 2 + grow, value)
        else:
            canvas.rect(cx, cy, w + 2 * grow, h + 2 * grow, value)


def dip(board, x, y, pins):
    """A DIP package, pin 1 at (x, y), rows 7.62 mm apart, 2.54 mm pitch. Returns pin points."""
    half = pins // 2
    left = [board.round_pad(x, y + i * 2.54, 1.7) for i in range(half)]
    right = [board.round_pad(x + 7.62, y + (half - 1 - i) * 2.54, 1.7) for i in range(half)]
    board.pads[-half] = ("rect", x + 7.62, y + (half - 1) * 2.54, 1.7, 1.7, True)
    board.pads[-pins] = ("rect", x, y, 1.7, 1.7, True)  # square pin 1
    return left + right


def soic(board, x, y, pins):
    """An SOIC package, pin 1 at (x, y), 1.27 mm pitch, pad rows 5.4 mm apart."""
    half = pins // 2
    left = [board.rect_pad(x, y + i * 1.27, 1.55, 0.6) for i in range(half)]
    right = [board.rect_pad(x + 5.4, y + (half - 1 - i) * 1.27, 1.55, 0.6) for i in range(half)]
    return left + right


def qfp(board, cx, cy, per_side, pitch=0.8, span=12.0):
    """A square QFP centred at (cx, cy); pads run counter-clockwise from the top of the left."""
    pins = []
    first = -(per_side - 1) / 2 * pitch
    half = span / 2
    for i in range(per_side):
        pins.append(board.rect_pad(cx - half, cy + first + i * pitch, 1.6, 0.45))
    for i in range(per_side):
        pins.append(board.rect_pad(cx + first + i * pitch, cy + half, 0.45, 1.6))
    for i in range(per_side):
        pins.append(board.rect_pad(cx + half, cy - first - i * pitch, 1.6, 0.45))
    for i in range(per_side):
        pins.append(board.rect_pad(cx - first - i * pitch, cy - half, 0.45, 1.6))
    return pins


def chip0805(board, x, y, vertical=False):
    """A 0805 resistor or capacitor: two 1.2 x 1.3 mm pads 1.9 mm apart."""
    if vertical:
        return board.rect_pad(x, y, 1.3, 1.2), board.rect_pad(x, y + 1.9, 1.3, 1.2)
    return board.rect_pad(x, y, 1.2, 1.3), board.rect_pad(x + 1.9, y, 1.2, 1.3)


def layout():
    b = Board()
    for cx, cy in ((5, 5), (95, 5), (5, 155), (95, 155)):
        b.holes.append((cx, cy, 3.0, 1.6))

    # Pin header along the left edge: signals in, 2.54 mm pitch.
    header = [b.round_pad(6.0, 20.0 + i * 2.54, 1.8) for i in range(12)]
    b.pads[-12] = ("rect", 6.0, 20.0, 1.8, 1.8, True)

    u1 = dip(b, 22.0, 14.0, 16)
    u2 = dip(b, 50.0, 14.0, 16)
    u3 = dip(b, 78.0, 14.0, 8)

    # Header to U1 left row: 0.4 mm signal tracks with 45 degree bends.
    for i in range(8):
        hx, hy = header[i]
        px, py = u1[i]
        mid = 12.0 + i * 0.9
        b.track(0.4, (hx, hy), (mid, hy), (mid + abs(py - hy), py) if py > hy else (mid, py),
                (px, py))
    # U1 right row to U2 left row, straight across with jogs.
    for i in range(8):
        ax, ay = u1[8 + (7 - i)]
        bx, by = u2[i]
        b.track(0.3, (ax, ay), (ax + 4.0, ay), (ax + 5.0, by), (bx, by))
    # U2 right row into U3 and down into the SMD field.
    for i in range(4):
        ax, ay = u2[8 + (7 - i)]
        bx, by = u3[i]
        b.track(0.4, (ax, ay), (ax + 3.0 + i * 0.8, ay), (ax + 3.0 + i * 0.8, by), (bx, by))
    for i in range(4):
        ax, ay = u2[8 + (3 - i)]
        b.track(0.25, (ax, ay), (ax + 2.0, ay + 2.0), (ax + 2.0, 60.0 + i * 1.2),
                (30.0 + i * 1.0, 60.0 + i * 1.2), (30.0 + i * 1.0, 66.0))

    # SMD field: a QFP-44 with fan-out, SOIC-8s and 0805 passives.
    q = qfp(b, 40.0, 82.0, 11)
    for i, (px, py) in enumerate(q[:11]):
        b.track(0.25, (px, py), (px - 2.0, py), (px - 4.0 - i * 0.6, py + 2.0 + i * 0.2)
                if i % 2 else (px - 4.0, py))
    for i, (px, py) in enumerate(q[11:22]):
        b.track(0.25, (px, py), (px, py + 3.0 + (i % 3) * 1.5))
    for i, (px, py) in enumerate(q[22:33]):
        b.track(0.25, (px, py), (px + 3.0, py), (px + 5.0, py - 2.0))
    for i, (px, py) in enumerate(q[33:44]):
        if i % 2 == 0:
            b.track(0.25, (px, py), (px, py - 4.0))
    for k, (sx, sy) in enumerate(((62.0, 66.0), (62.0, 78.0), (62.0, 90.0))):
        pins = soic(b, sx, sy, 8)
        for i, (px, py) in enumerate(pins[:4]):
            b.track(0.3, (px, py), (px - 3.0 - k * 0.5, py))
        for i, (px, py) in enumerate(pins[4:]):
            b.track(0.3, (px, py), (px + 4.0, py), (px + 5.0 + i * 0.5, py + 1.0))
    for i in range(6):
        a, c = chip0805(b, 80.0, 64.0 + i * 5.0)
        b.track(0.6, a, (a[0] - 3.0, a[1]))
        b.track(0.6, c, (c[0] + 3.0, c[1]), (c[0] + 3.0, c[1] + 2.5))
    for i in range(5):
        a, c = chip0805(b, 12.0 + i * 4.0, 95.0, vertical=True)
        b.track(0.4, a, (a[0], a[1] - 4.0 - i))

    # Power: 1 mm and 2 mm rails along the board.
    b.track(2.0, (3.0, 12.0), (97.0, 12.0))
    b.track(1.0, (10.0, 58.0), (58.0, 58.0), (62.0, 62.0), (90.0, 62.0))
    b.track(1.0, (88.0, 12.0), (88.0, 100.0), (92.0, 104.0), (92.0, 150.0))

    # Ground fill over the lower part, with a TO-220 row, a second DIP and a connector in it.
    b.fills.append((3.0, 104.0, 88.0, 157.0))
    to220 = [b.round_pad(20.0 + i * 2.54, 112.0, 2.0) for i in range(3)]
    for i in range(3):
        b.round_pad(45.0 + i * 5.08, 112.0, 2.6)
    u4 = dip(b, 30.0, 122.0, 14)
    conn = [b.rect_pad(14.0 + i * 5.0, 150.0, 3.0, 4.0, drilled=True) for i in range(12)]
    b.ground_pads.extend([to220[1], u4[6], conn[0], conn[11]])
    for i in range(6):
        ax, ay = u4[7 + i]
        b.track(0.6, (ax, ay), (ax + 8.0 + i * 1.5, ay), (ax + 8.0 + i * 1.5, 140.0),
                (conn[2 + i][0], 146.0), conn[2 + i])
    for i in range(5):
        ax, ay = u4[1 + i]
        b.track(0.4, (ax, ay), (ax - 6.0, ay), (ax - 8.0, ay - 2.0))
    b.track(1.0, to220[0], (to220[0][0], 118.0), (u4[0][0], 118.0), u4[0])
    b.track(2.0, to220[2], (to220[2][0], 108.0), (60.0, 108.0), (60.0, 101.0))
    for i in range(4):
        b.track(0.25, (66.0 + i * 2.0, 104.0), (66.0 + i * 2.0, 140.0), (70.0 + i * 2.0, 144.0))
    return b


def bmp_bytes(canvas):
    stride = (canvas.width + 31) // 32 * 4
    pad_bits = stride * 8 - canvas.width
    to_bits = bytes.maketrans(b"\x00\x01", b"10")  # copper is palette entry 0, black
    data = bytearray()
    for row in reversed(canvas.rows):  # bottom-up rows
        bits = row.translate(to_bits) + b"1" * pad_bits
        data += int(bits, 2).to_bytes(stride, "big")
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    ppm = round(DPI / 0.0254)  # 23622
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 1, 0, len(data),
                       ppm, ppm, 2, 2)
    return header + info + palette + bytes(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "examples", "board.bmp")
    canvas = Canvas(WIDTH, HEIGHT)
    layout().draw(canvas)
    with open(out, "wb") as f:
        f.write(bmp_bytes(canvas))
    black = sum(row.count(1) for row in canvas.rows)
    print(f"{out}: {WIDTH} x {HEIGHT} pixels, {100.0 * black / (WIDTH * HEIGHT):.1f}% black")


if __name__ == "__main__":
    main()
