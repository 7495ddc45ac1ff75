#!/usr/bin/python3
# Writes the reference pixels that the corpus tests compare the program's load
# of each BMP suite file with: the picture another decoder reads from the
# file, one binary PPM (P6) per file under tests/data/bmpsuite-reference/,
# whose comment line names the decoder and its exact version, and a manifest
# (decoders.txt) of the same. It also has ImageMagick write a picture of its
# own as 8-bit run-length data (tests/data/imagemagick-rle8/picture.bmp) and
# writes that file's reference pixels beside it. The tests read these files
# and run no decoder on them, so an update of a decoder cannot change what
# they expect.
#
# Run once, from anywhere, on Debian 12 with imagemagick and libgdk-pixbuf2.0-bin
# installed; commit what it writes. It writes only the files it lists.
import os
import re
import struct
import subprocess
import sys
import tempfile


here = os.path.dirname(os.path.abspath(__file__))
suite = os.path.join(here, "bmpsuite")
references = os.path.join(here, "bmpsuite-reference")
run_length = os.path.join(here, "imagemagick-rle8")
# The Debian packages' own programs, whatever else PATH holds.
convert = "/usr/bin/convert"
gdk_pixbuf_pixdata = "/usr/bin/gdk-pixbuf-pixdata"

# Every suite file whose decode a converted file of the suite is compared
# with (the tests' rows whose expected picture is a decoder's reading).
decoded_by_imagemagick = [
    "g/pal8-0.bmp", "g/pal8.bmp", "g/pal8gs.bmp", "g/pal8nonsquare.bmp", "g/pal8os2.bmp",
    "g/pal8rle.bmp", "g/pal8topdown.bmp", "g/pal8v4.bmp", "g/pal8v5.bmp", "g/pal8w124.bmp",
    "g/pal8w125.bmp", "g/pal8w126.bmp", "g/rgb16-565.bmp", "g/rgb16-565pal.bmp", "g/rgb16.bmp",
    "g/rgb16bfdef.bmp", "g/rgb24.bmp", "g/rgb24pal.bmp", "g/rgb32.bmp", "g/rgb32bf.bmp",
    "g/rgb32bfdef.bmp",
    "q/pal8offs.bmp", "q/pal8os2sp.bmp", "q/pal8os2v2-16.bmp", "q/pal8rletrns.bmp",
    "q/rgb16-231.bmp", "q/rgb16faketrns.bmp", "q/rgb24largepal.bmp", "q/rgb24lprof.bmp",
    "q/rgb32-xbgr.bmp", "q/rgb32fakealpha.bmp", "q/rgb32h52.bmp", "q/rgba16-4444.bmp",
    "q/rgba16-5551.bmp", "q/rgba32-1.bmp", "q/rgba32-2.bmp", "q/rgba32h56.bmp",
    "b/rgb16-880.bmp",
]

# Debian's security update 1.6+deb12u17 of ImageMagick 6.9.11-60 refuses
# these ("length and filesize do not match"): their file size field does not
# hold the file's length, which readers of the format ignore. The same
# ImageMagick reads them when told to ignore that field.
ignoring_file_size = [
    "q/pal8os2-hs.bmp", "q/pal8os2-sz.bmp", "q/pal8os2v2-40sz.bmp",
]

# That update also refuses run-length data that ends before the last row
# ("unexpected end-of-file"). gdk-pixbuf reads it, and makes the pixels the
# data skips transparent: they take the colour of palette index 0, as
# ImageMagick gives them (on q/pal8rletrns.bmp, which ImageMagick reads, the
# two agree on every pixel).
decoded_by_gdk_pixbuf = ["q/pal8rlecut.bmp"]


def debian_version(package):
    return subprocess.run(["dpkg-query", "-W", "-f", "${Version}", package],
                          check=True, capture_output=True, text=True).stdout


def imagemagick_name():
    first_line = subprocess.run([convert, "-version"], check=True, capture_output=True,
                                text=True).stdout.splitlines()[0]
    version = first_line.split()[2]  # "Version: ImageMagick 6.9.11-60 Q16 ..."
    return f"ImageMagick {version} (Debian imagemagick-6.q16 {debian_version('imagemagick-6.q16')})"


def read_with_imagemagick(path, options=()):
    # Warnings about odd headers go to standard error and do not count; a
    # picture of the file's size on standard output does.
    result = subprocess.run([convert, *options, path, "-depth", "8", "ppm:-"], capture_output=True)
    header = re.match(rb"P6\s(\d+)\s(\d+)\s255\s", result.stdout)
    if not header:
        sys.exit(f"ImageMagick does not read {path}: {result.stderr.decode()}")
    width, height, pixels = int(header[1]), int(header[2]), result.stdout[header.end():]
    if len(pixels) != width * height * 3:
        sys.exit(f"ImageMagick reads {len(pixels)} bytes of {path}")
    return width, height, pixels


def read_with_gdk_pixbuf(path):
    with tempfile.TemporaryDirectory() as directory:
        pixdata = os.path.join(directory, "picture.pixdata")
        subprocess.run([gdk_pixbuf_pixdata, path, pixdata], check=True)
        with open(pixdata, "rb") as file:
            data = file.read()
    # GdkPixdata: magic, length, type, row stride, width, height (big-endian),
    # then the rows; type 0x01010002 is 8-bit RGBA, not run-length encoded.
    magic, _, kind, stride, width, height = struct.unpack(">4sIIIII", data[:24])
    if magic != b"GdkP" or kind != 0x01010002 or stride != width * 4:
        sys.exit(f"gdk-pixbuf gives an unexpected pixdata of {path}")
    with open(path, "rb") as file:
        source = file.read()
    header_size = int.from_bytes(source[14:18], "little")
    blue, green, red = source[14 + header_size:17 + header_size]
    index_zero = bytes((red, green, blue))
    pixels = bytearray()
    for i in range(24, 24 + width * height * 4, 4):
        pixels += data[i:i + 3] if data[i + 3] == 255 else index_zero
    return width, height, bytes(pixels)


def write_ppm(target, name, decoder, picture):
    width, height, pixels = picture
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "wb") as file:
        file.write(f"P6\n# {name} decoded by {decoder}\n{width} {height}\n255\n".encode())
        file.write(pixels)
    return f"{name}\t{width} x {height}\t{decoder}\n"


def write_reference(name, decoder, picture):
    return write_ppm(os.path.join(references, name.removesuffix(".bmp") + ".ppm"), name, decoder, picture)


# ImageMagick writes an 8-bit picture whose width is not a multiple of 4 as
# run-length data whose rows carry their padding as pixels past the width.
# The picture: 70 x 46, 136 colours, flat areas (runs) beside changing ones
# (literal groups).
def write_run_length_file(imagemagick):
    width, height = 70, 46
    pixels = bytearray()
    for y in range(height):
        for x in range(width):
            if y < 12 and x < 30:
                pixels += bytes((200, 30, 40))
            elif (x // 5 + y // 5) % 7 == 0:
                pixels += bytes((20, 20 + (x // 10) * 30, 200))
            else:
                pixels += bytes(((x * 7) & 0xE0, (y * 11) & 0xE0, ((x + y) * 5) & 0x80))
    bmp = os.path.join(run_length, "picture.bmp")
    os.makedirs(run_length, exist_ok=True)
    with tempfile.TemporaryDirectory() as directory:
        ppm = os.path.join(directory, "picture.ppm")
        write_ppm(ppm, "picture", "this script", (width, height, bytes(pixels)))
        subprocess.run([convert, ppm, "-type", "Palette", "BMP3:" + bmp], check=True)
    with open(bmp, "rb") as file:
        header = file.read(34)
    if int.from_bytes(header[28:30], "little") != 8 or int.from_bytes(header[30:34], "little") != 1:
        sys.exit(f"ImageMagick did not write {bmp} as 8-bit run-length data")
    picture = read_with_imagemagick(bmp)
    if picture != (width, height, bytes(pixels)):
        sys.exit(f"ImageMagick does not read back the picture it wrote as {bmp}")
    with open(os.path.join(run_length, "written-by.txt"), "w") as file:
        file.write(f"picture.bmp written by {imagemagick} (convert picture.ppm -type Palette BMP3:picture.bmp)\n")
    write_ppm(os.path.join(run_length, "picture.ppm"), "picture.bmp", imagemagick, picture)


def main():
    imagemagick = imagemagick_name()
    gdk_pixbuf = (f"gdk-pixbuf {debian_version('libgdk-pixbuf-2.0-0:amd64').split('+')[0]}"
                  f" (Debian libgdk-pixbuf-2.0-0 {debian_version('libgdk-pixbuf-2.0-0:amd64')}),"
                  " transparent pixels given palette index 0")
    manifest = ["# Suite file, its size, and the decoder that made its reference pixels.\n"]
    for name in decoded_by_imagemagick:
        manifest.append(write_reference(name, imagemagick, read_with_imagemagick(os.path.join(suite, name))))
    for name in ignoring_file_size:
        picture = read_with_imagemagick(os.path.join(suite, name), ["-define", "bmp:ignore-filesize=true"])
        manifest.append(write_reference(name, imagemagick + " -define bmp:ignore-filesize=true", picture))
    for name in decoded_by_gdk_pixbuf:
        manifest.append(write_reference(name, gdk_pixbuf, read_with_gdk_pixbuf(os.path.join(suite, name))))
    with open(os.path.join(references, "decoders.txt"), "w") as file:
        file.writelines(manifest)
    write_run_length_file(imagemagick)


main()
