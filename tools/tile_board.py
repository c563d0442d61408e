#!/usr/bin/env python3
"""Writes a 1 bit per pixel Windows bitmap tiled N x N from another one (default: the example
board, 2 x 2), to check that a run's cost grows with its grid points and sparks.

Usage: tools/tile_board.py OUTPUT [N] [INPUT]
"""

import os
import struct
import sys


def read_rows(path):
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height, planes, bits = struct.unpack_from("<iiHH", data, 18)
    if bits != 1:
        sys.exit(f"{path}: {bits} bits per pixel, only 1 is tiled")
    stride = (width + 31) // 32 * 4
    rows = [data[offset + r * stride: offset + (r + 1) * stride] for r in range(abs(height))]
    palette = data[14 + struct.unpack_from("<I", data, 14)[0]: offset]
    return width, height, rows, palette[:8]


def bits_of(row, width):
    return "".join(f"{byte:08b}" for byte in row)[:width]


def main():
    output = sys.argv[1]
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 2
    here = os.path.dirname(os.path.abspath(__file__))
    source = sys.argv[3] if len(sys.argv) > 3 else os.path.join(here, "..", "examples", "board.bmp")
    width, height, rows, palette = read_rows(source)
    tiled_width = width * n
    stride = (tiled_width + 31) // 32 * 4
    out_rows = []
    for row in rows:  # in file order, so the tiles keep the source's orientation
        bits = bits_of(row, width) * n
        bits += "0" * (stride * 8 - len(bits))
        out_rows.append(int(bits, 2).to_bytes(stride, "big"))
    body = b"".join(out_rows * n)
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(body), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, tiled_width, height * n if height > 0 else height * n,
                       1, 1, 0, len(body), 23622, 23622, 2, 0)
    with open(output, "wb") as f:
        f.write(header + info + palette + body)


if __name__ == "__main__":
    main()
