#!/usr/bin/env python3
"""Packs PNG images into a Windows .ico file, each stored as PNG.

usage: make_ico.py TARGET.ico IMAGE.png...

Every image must be a square 8-bit RGBA PNG of at most 256 pixels; they are
stored in the order given. Standard library only.
"""

import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
RGBA = 6


def png_size(data, name):
    if data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        raise SystemExit("%s: not a PNG" % name)
    width, height, depth, colour = struct.unpack(">IIBB", data[16:26])
    if width != height or not 1 <= width <= 256:
        raise SystemExit("%s: %dx%d is not a square of at most 256" % (name, width, height))
    if depth != 8 or colour != RGBA:
        raise SystemExit("%s: not 8-bit RGBA" % name)
    return width


def make_ico(images):
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    directory = b""
    for size, data in images:
        # A size of 256 does not fit the byte and is written as 0.
        side = size % 256
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return header + directory + b"".join(data for _, data in images)


def main(argv):
    if len(argv) < 2:
        raise SystemExit(__doc__)
    images = []
    for name in argv[1:]:
        with open(name, "rb") as f:
            data = f.read()
        images.append((png_size(data, name), data))
    with open(argv[0], "wb") as f:
        f.write(make_ico(images))


if __name__ == "__main__":
    main(sys.argv[1:])
