#!/usr/bin/env python3
"""Prints the file names of a cache.dat's records, one a line, in file order;
with --sizes, each name followed by its thumbnail's WIDTHxHEIGHT.
Usage: cache_records.py [--sizes] CACHE-FILE. Ends with status 1 when the
file is not a whole sequence of well-formed records.

A record: RecordLength (25 + n + J), NameLength n, n name bytes, a 0 byte,
JpegLength J, J bytes of a JPEG file, SizeKB, Modified (an 8-byte double);
integers are 32-bit signed little-endian.
"""
import struct
import sys


def records(data):
    at = 0
    while at < len(data):
        if len(data) - at < 25:
            raise ValueError(f"a record at {at} is cut short")
        length, n = struct.unpack_from("<ii", data, at)
        if n < 0 or 8 + n + 5 > len(data) - at:
            raise ValueError(f"the name length {n} at {at} does not fit")
        name = data[at + 8:at + 8 + n]
        if data[at + 8 + n] != 0:
            raise ValueError(f"the name at {at} has no terminator")
        (j,) = struct.unpack_from("<i", data, at + 9 + n)
        if j < 0 or length != 25 + n + j or length > len(data) - at:
            raise ValueError(f"the record at {at} has length {length}, name {n}, JPEG {j}")
        jpeg = data[at + 13 + n:at + 13 + n + j]
        if not (jpeg.startswith(b"\xff\xd8") and jpeg.endswith(b"\xff\xd9")):
            raise ValueError(f"the thumbnail of {name!r} is not a JPEG file")
        yield name.decode("latin-1"), jpeg
        at += length


def jpeg_size(jpeg):
    """Width and height from the JPEG's frame header."""
    at = 2
    while at + 9 < len(jpeg):
        marker, length = jpeg[at + 1], struct.unpack_from(">H", jpeg, at + 2)[0]
        if 0xC0 <= marker <= 0xC3:
            height, width = struct.unpack_from(">HH", jpeg, at + 5)
            return width, height
        at += 2 + length
    raise ValueError("a thumbnail has no frame header")


def main():
    sizes = sys.argv[1] == "--sizes"
    with open(sys.argv[-1], "rb") as f:
        data = f.read()
    try:
        for name, jpeg in records(data):
            print(f"{name} %dx%d" % jpeg_size(jpeg) if sizes else name)
    except ValueError as e:
        sys.exit(f"cache.dat: {e}")


if __name__ == "__main__":
    main()
