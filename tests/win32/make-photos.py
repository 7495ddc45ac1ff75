"""Writes the larger pictures of the comparison: a 24-bit picture with far
more than 256 colours, so that the popularity and mapping passes run, and an
8-bit one using all 256 entries, under names with a blank and Japanese text."""
import random
import struct
import sys
from pathlib import Path


def bmp(width, height, bit_count, rows, table=b""):
    stride = (width * bit_count // 8 + 3) // 4 * 4
    pixels = b"".join(row + b"\0" * (stride - len(row)) for row in rows)
    offset = 14 + 40 + len(table)
    file_header = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    info_header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bit_count, 0, len(pixels), 2835, 2835, 0, 0)
    return file_header + info_header + table + pixels


def true_colour(width, height, seed):
    generator = random.Random(seed)
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            noise = generator.randrange(-12, 13)
            blue = max(0, min(255, x * 255 // width + noise))
            green = max(0, min(255, y * 255 // height - noise))
            red = max(0, min(255, (x + y) * 127 // (width + height) + generator.randrange(0, 96)))
            row += bytes((blue, green, red))
        rows.append(bytes(row))
    return bmp(width, height, 24, rows)


def indexed(width, height, seed):
    generator = random.Random(seed)
    table = b"".join(bytes((i, 255 - i, (i * 7) % 256, 0)) for i in range(256))
    rows = [bytes(generator.randrange(256) for _ in range(width)) for _ in range(height)]
    return bmp(width, height, 8, rows, table)


directory = Path(sys.argv[1])
(directory / "photo 1.bmp").write_bytes(true_colour(257, 193, 1))
(directory / "写真.bmp").write_bytes(true_colour(640, 480, 2))
# Large enough to be written while its last rows are still being mapped.
(directory / "large.bmp").write_bytes(true_colour(1500, 1400, 5))
(directory / "palette.BMP").write_bytes(indexed(131, 77, 3))
(directory / "絵 256.bmp").write_bytes(indexed(64, 64, 4))
