#!/usr/bin/env python3
"""Gives a TrueType or OpenType font new names.

Rewrites the naming table so that every platform reports the same family,
subfamily, full name, PostScript name and unique ID, drops the typographic
family and subfamily (16, 17) and the WWS names (21, 22) that would otherwise
win over them, keeps the copyright and licence records, and recomputes the
table checksums and head.checkSumAdjustment. Standard library only.

usage: rename_font.py --family F --subfamily S --unique U SOURCE TARGET
"""

import argparse
import struct
import sys

# Names we write; the source's own records for these are replaced.
FAMILY, SUBFAMILY, UNIQUE_ID, FULL_NAME, POSTSCRIPT_NAME = 1, 2, 3, 4, 6
# Names that font loaders prefer to the family and subfamily; dropped.
DROPPED = {16, 17, 21, 22}

MAC, WINDOWS = 1, 3
MAC_ROMAN, WINDOWS_UNICODE_BMP = 0, 1
MAC_ENGLISH, WINDOWS_US_ENGLISH = 0, 0x409


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def read_tables(font):
    version, count = struct.unpack(">IH", font[:6])
    tables = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", font[12 + 16 * i:28 + 16 * i])
        tables[tag] = font[offset:offset + length]
    return version, tables


def read_names(table):
    _, count, strings = struct.unpack(">HHH", table[:6])
    records = []
    for i in range(count):
        platform, encoding, language, name_id, length, offset = struct.unpack(
            ">6H", table[6 + 12 * i:18 + 12 * i])
        value = table[strings + offset:strings + offset + length]
        records.append((platform, encoding, language, name_id, value))
    return records


def encode(platform, text):
    if platform == MAC:
        return text.encode("mac_roman")
    return text.encode("utf-16-be")


def write_names(records):
    records = sorted(records, key=lambda r: r[:4])
    strings = b""
    heads = b""
    for platform, encoding, language, name_id, value in records:
        heads += struct.pack(">6H", platform, encoding, language, name_id, len(value), len(strings))
        strings += value
    return struct.pack(">HHH", 0, len(records), 6 + len(heads)) + heads + strings


def rename(tables, names):
    kept = [r for r in read_names(tables[b"name"])
            if r[3] not in names and r[3] not in DROPPED
            and (r[0], r[1], r[2]) in ((MAC, MAC_ROMAN, MAC_ENGLISH),
                                       (WINDOWS, WINDOWS_UNICODE_BMP, WINDOWS_US_ENGLISH))]
    for name_id, text in names.items():
        kept.append((MAC, MAC_ROMAN, MAC_ENGLISH, name_id, encode(MAC, text)))
        kept.append((WINDOWS, WINDOWS_UNICODE_BMP, WINDOWS_US_ENGLISH, name_id, encode(WINDOWS, text)))
    tables[b"name"] = write_names(kept)


def write_font(version, tables):
    head = bytearray(tables[b"head"])
    head[8:12] = b"\0\0\0\0"
    tables[b"head"] = bytes(head)

    count = len(tables)
    power = 1
    while power * 2 <= count:
        power *= 2
    header = struct.pack(">IHHHH", version, count, power * 16, power.bit_length() - 1,
                         count * 16 - power * 16)
    offset = len(header) + 16 * count
    directory = b""
    body = b""
    for tag in sorted(tables):
        data = tables[tag]
        directory += struct.pack(">4sIII", tag, checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    font = bytearray(header + directory + body)

    head_offset = struct.unpack(">I", directory[16 * sorted(tables).index(b"head") + 8:][:4])[0]
    adjustment = (0xB1B0AFBA - checksum(bytes(font))) & 0xFFFFFFFF
    font[head_offset + 8:head_offset + 12] = struct.pack(">I", adjustment)
    return bytes(font)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--family", required=True)
    parser.add_argument("--subfamily", required=True)
    parser.add_argument("--unique", required=True)
    parser.add_argument("source")
    parser.add_argument("target")
    args = parser.parse_args(argv)

    with open(args.source, "rb") as f:
        version, tables = read_tables(f.read())
    full = "%s %s" % (args.family, args.subfamily)
    rename(tables, {
        FAMILY: args.family,
        SUBFAMILY: args.subfamily,
        UNIQUE_ID: args.unique,
        FULL_NAME: full,
        POSTSCRIPT_NAME: "%s-%s" % (args.family.replace(" ", ""), args.subfamily.replace(" ", "")),
    })
    with open(args.target, "wb") as f:
        f.write(write_font(version, tables))


if __name__ == "__main__":
    main(sys.argv[1:])
