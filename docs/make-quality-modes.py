#!/usr/bin/python3
"""Draws docs/quality-modes.png: a crop of a photo and of flat art, zoomed,
at 256 and 16 colours in the design's mode, with the quality palette, and
with the quality palette and each dithering, side by side.

    docs/make-quality-modes.py BUILD_DIR [OUTPUT]

The photo is scikit-image's "chelsea" (its Debian package, python3-skimage);
the flat art is drawn by bench/quality/measure.py."""
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image, ImageDraw

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench", "quality"))
import measure  # noqa: E402

from skimage import data  # noqa: E402

MODES = [("design", "none", "design"), ("quality", "none", "quality palette"),
         ("quality", "diffusion", "quality + diffusion"), ("quality", "ordered", "quality + ordered")]
ZOOM = 3
CROPS = {"photo": (150, 60, 110, 80), "flat art": (150, 290, 110, 80)}  # x, y, width, height


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "quality-modes.png")
    tool = os.path.join(build, "bench", "pirokel_quality_tool")
    sources = {"photo": np.asarray(data.chelsea()), "flat art": measure.drawn_pictures()["flat-cartoon"]}
    work = tempfile.mkdtemp(prefix="pirokel-modes-")
    tiles = {}
    for name, img in sources.items():
        source = os.path.join(work, name.replace(" ", "-") + ".bmp")
        Image.fromarray(img).save(source)
        x, y, w, h = CROPS[name]
        tiles[(name, "source")] = Image.fromarray(img[y:y + h, x:x + w])
        for colours in (256, 16):
            for palette, dither, _ in MODES:
                out = os.path.join(work, f"{name.replace(' ', '-')}-{colours}-{palette}-{dither}.bmp")
                subprocess.run([tool, source, out, str(colours), palette, dither], check=True, stdout=subprocess.DEVNULL)
                tiles[(name, colours, palette, dither)] = Image.open(out).convert("RGB").crop((x, y, x + w, y + h))

    tile_w, tile_h = 110 * ZOOM, 80 * ZOOM
    label_h, margin = 18, 6
    rows = [(name, colours) for name in sources for colours in (256, 16)]
    columns = ["source"] + MODES
    sheet = Image.new("RGB", (margin + len(columns) * (tile_w + margin), margin + len(rows) * (tile_h + label_h + margin)), "white")
    draw = ImageDraw.Draw(sheet)
    for r, (name, colours) in enumerate(rows):
        top = margin + r * (tile_h + label_h + margin)
        for c, column in enumerate(columns):
            left = margin + c * (tile_w + margin)
            if column == "source":
                tile, label = tiles[(name, "source")], f"{name}, source"
            else:
                palette, dither, caption = column
                tile, label = tiles[(name, colours, palette, dither)], f"{colours} colours, {caption}"
            sheet.paste(tile.resize((tile_w, tile_h), Image.NEAREST), (left, top + label_h))
            draw.text((left, top + 3), label, fill="black")
    sheet.save(output, optimize=True)
    print(output)


if __name__ == "__main__":
    main()
