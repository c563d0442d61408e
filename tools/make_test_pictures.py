#!/usr/bin/env python3
"""Writes the small pictures of tests/data that the command-line tests run on.

two_sparks.bmp  12 x 12, 24 bpp. At resolution 10 the grid is 5 x 5 with pixel coordinates
                0, 2, 5, 7, 9 along both axes. With spot 400 (radius 5, diagonal 4) the spot
                fits at exactly two grid points, (3, 0) and (4, 0): the black pixels are their
                centres (7, 0), (9, 0) and the probes the border leaves tested: left (2, 0),
                (4, 0), down (7, 5), (9, 5), down-left (3, 4), (5, 4), down-right (11, 4).
                No other grid point has a black centre and all its tested probes black, and
                density 3 thins neither of the two.
all_black.bmp   60 x 60, 24 bpp, all black: at resolution 10 every grid point fits.
pads.bmp        236 x 177 (10 x 7.5 mm), 1 bpp, from the example board's drawing code: round
                and square drilled pads, an SMD pad row and tracks.
icon.ico        a 16 x 16, 32 bpp Windows icon.
frame.emf       an enhanced metafile with a header and an end record only, 20 x 10 mm.

Python 3 standard library only; the output is the same on every run.
Usage: tools/make_test_pictures.py [FOLDER]   (default: tests/data)
"""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_board  # noqa: E402


def bmp24(width, height, black):
    """A bottom-up 24-bit bitmap, white but for the pixels in `black`."""
    stride = (width * 3 + 3) // 4 * 4
    data = bytearray()
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            row += b"\x00\x00\x00" if (x, y) in black else b"\xff\xff\xff"
        data += row + bytes(stride - len(row))
    offset = 14 + 40
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 23622, 23622, 0,
                       0)
    return header + info + bytes(data)


def two_sparks():
    black = {(7, 0), (9, 0), (2, 0), (4, 0), (7, 5), (9, 5), (3, 4), (5, 4), (11, 4)}
    return bmp24(12, 12, black)


def all_black():
    return bmp24(60, 60, {(x, y) for x in range(60) for y in range(60)})


def pads():
    canvas = make_board.Canvas(236, 177)
    board = make_board.Board()
    board.round_pad(1.5, 1.5, 1.7)
    board.pads.append(("rect", 4.04, 1.5, 1.7, 1.7, True))
    for i in range(4):
        board.rect_pad(6.0 + i * 1.27, 5.5, 0.6, 1.55)
    board.track(0.4, (1.5, 1.5), (1.5, 4.0), (3.0, 5.5), (6.0, 5.5))
    board.track(1.0, (4.04, 1.5), (9.5, 1.5), (9.5, 4.0))
    board.track(0.25, (7.27, 5.5), (7.27, 7.4))
    board.draw(canvas)
    return make_board.bmp_bytes(canvas)


def icon():
    size = 16
    pixels = b"".join(b"\x00\x00\x00\xff" if (x + y) % 4 else b"\xff\xff\xff\xff"
                      for y in range(size) for x in range(size))
    mask = bytes(4 * size)  # 16 bits a row, padded to 32
    info = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(pixels) + len(mask), 0,
                       0, 0, 0)
    image = info + pixels + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


def emf():
    eof = struct.pack("<IIIII", 14, 20, 0, 16, 20)
    total = 88 + len(eof)
    header = struct.pack("<II4i4iIIIIHHIIIiiii", 1, 88, 0, 0, 75, 37, 0, 0, 2000, 1000,
                         0x464D4520, 0x10000, total, 2, 1, 0, 0, 0, 0, 1920, 1080, 508, 285)
    return header + eof


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "tests", "data")
    os.makedirs(folder, exist_ok=True)
    files = {"two_sparks.bmp": two_sparks(), "all_black.bmp": all_black(), "pads.bmp": pads(),
             "icon.ico": icon(), "frame.emf": emf()}
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
