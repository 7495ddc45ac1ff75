#!/usr/bin/python3
"""Measures the quality modes beside the peers, in one run.

    bench/quality/measure.py [--no-speed | --speed-only] BUILD_DIR [WORK_DIR]

Converts a set of real pictures (scikit-image's sample photos, read from its
Debian package at run time) and pictures drawn here (flat art, a logo-like
badge, a UI panel, pixel art, a sky) at 256 and 16 colours with the design's
conversion, the quality palette with each dithering, pngquant (default speed,
--nofs and dithered) and ImageMagick (-dither None and its default dithering),
and prints:
  - the mean and 99th-percentile CIEDE2000 of every method without dithering;
  - the mean CIEDE2000 after a Gaussian blur of 1 and 2 pixels in linear
    light (what the eye sees from a little further away: credits the tone
    that dithering keeps);
  - the per-pixel error of the drawn flat pictures with and without error
    diffusion;
  - the time and peak memory of the whole process on the benchmark's 12 MP
    photo (bench/BenchmarkPictures.cpp) and on a 20 MP one, against pngquant
    and against the design's own conversion.
Needs python3-skimage, python3-pil, pngquant and imagemagick
(scripts/install-test-deps.sh).
"""
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image
from skimage import color, data, filters

PHOTOS = ["astronaut", "chelsea", "coffee", "rocket", "hubble_deep_field", "retina", "immunohistochemistry"]
MODES = [("design", "none"), ("quality", "none"), ("quality", "diffusion"), ("quality", "ordered"),
         ("design", "diffusion"), ("design", "ordered")]


def drawn_pictures():
    """Flat art and friends, drawn with antialiased edges where art has them."""
    rng = np.random.default_rng(7)
    h, w = 400, 600
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float64)
    pictures = {}

    # Flat art: a cartoon of flat shapes on a blue background, edges smoothed
    # by 4x supersampling as drawing programs do.
    def supersampled(draw, scale=4):
        big_y, big_x = np.mgrid[0:h * scale, 0:w * scale].astype(np.float64) / scale
        img = draw(big_y, big_x)
        return img.reshape(h, scale, w, scale, 3).mean(axis=(1, 3)).round().astype(np.uint8)

    def cartoon(y, x):
        img = np.empty(y.shape + (3,))
        img[:] = (70, 130, 220)
        img[(y - 300) ** 2 / 4 + (x - 300) ** 2 / 30 < 3000] = (60, 170, 60)        # hill
        img[(y - 120) ** 2 + (x - 470) ** 2 < 55 ** 2] = (250, 220, 40)            # sun
        img[(abs(x - 200) < 60) & (y > 150) & (y < 300)] = (200, 60, 50)           # house
        img[(abs(x - 200) < 20) & (y > 230) & (y < 300)] = (110, 70, 30)           # door
        for cx in range(40, 600, 90):
            img[(y - 360) ** 2 + (x - cx) ** 2 < 12 ** 2] = (240, 240, 250)        # flowers
            img[(y - 360) ** 2 + (x - cx) ** 2 < 5 ** 2] = (255, 200, 0)
        return img
    pictures["flat-cartoon"] = supersampled(cartoon)

    def badge(y, x):
        img = np.full(y.shape + (3,), 255.0)
        ring = np.hypot(y - 200, x - 300)
        img[ring < 170] = (0, 122, 61)      # a logo's green
        img[ring < 130] = (255, 255, 255)
        img[ring < 110] = (130, 190, 70)    # a second green
        img[(abs(y - 200) < 18) & (abs(x - 300) < 90)] = (230, 30, 40)
        return img
    pictures["logo-badge"] = supersampled(badge)

    ui = np.full((h, w, 3), 240, np.uint8)
    ui[:40] = (45, 50, 60)
    ui[40:, :150] = (225, 228, 232)
    for i in range(8):
        ui[60 + 40 * i:85 + 40 * i, 170:580] = (255, 255, 255) if i % 2 else (248, 249, 250)
        ui[66 + 40 * i:79 + 40 * i, 180:180 + 20 * (i + 5)] = (40, 40, 40)
    ui[10:30, 500:590] = (0, 120, 215)
    pictures["ui-panel"] = ui

    sprite = rng.integers(0, 6, (25, 37))
    colours = np.array([(0, 0, 0), (255, 255, 255), (220, 40, 40), (40, 200, 80), (250, 210, 60), (60, 90, 230)], np.uint8)
    pictures["pixel-art"] = np.kron(colours[sprite], np.ones((16, 16, 1), np.uint8))[:h, :w]

    sky = np.stack([60 + 120 * yy / h, 110 + 100 * yy / h, 200 + 50 * yy / h], axis=-1)
    sky += rng.normal(0, 0.6, sky.shape)
    pictures["sky"] = np.clip(sky, 0, 255).round().astype(np.uint8)
    return pictures


FLAT = ["flat-cartoon", "logo-badge", "ui-panel", "pixel-art"]


def photo_pictures():
    pictures = {}
    for name in PHOTOS:
        img = np.asarray(getattr(data, name)())
        pictures[name] = img[..., :3].astype(np.uint8)
    return pictures


def ciede(a, b):
    return color.deltaE_ciede2000(color.rgb2lab(a), color.rgb2lab(b)).ravel()


def to_linear(img):
    x = img.astype(np.float64) / 255
    return np.where(x <= 0.04045, x / 12.92, ((x + 0.055) / 1.055) ** 2.4)


def from_linear(x):
    x = np.clip(x, 0, 1)
    return np.where(x <= 0.0031308, 12.92 * x, 1.055 * x ** (1 / 2.4) - 0.055)


def blurred_error(reference, result, sigma):
    blur = lambda img: from_linear(filters.gaussian(to_linear(img), sigma=sigma, channel_axis=-1, preserve_range=True))
    return color.deltaE_ciede2000(color.rgb2lab(blur(reference)), color.rgb2lab(blur(result))).mean()


def run(command, **kwargs):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)


def convert_all(tool, work, name, img):
    """Every method's result of one picture, as RGB arrays."""
    bmp = os.path.join(work, name + ".bmp")
    png = os.path.join(work, name + ".png")
    Image.fromarray(img).save(bmp)
    Image.fromarray(img).save(png)
    results = {}
    for colours in (256, 16):
        for palette, dither in MODES:
            out = os.path.join(work, f"{name}-{colours}-{palette}-{dither}.bmp")
            run([tool, bmp, out, str(colours), palette, dither])
            results[(colours, f"{palette}/{dither}")] = np.asarray(Image.open(out).convert("RGB"))
        for label, extra in (("pngquant/none", ["--nofs"]), ("pngquant/diffusion", [])):
            out = os.path.join(work, f"{name}-{colours}-{label.replace('/', '-')}.png")
            run(["pngquant", "--force", *extra, "--output", out, str(colours), png])
            results[(colours, label)] = np.asarray(Image.open(out).convert("RGB"))
        for label, extra in (("imagemagick/none", ["-dither", "None"]), ("imagemagick/diffusion", [])):
            out = os.path.join(work, f"{name}-{colours}-{label.replace('/', '-')}.png")
            run(["convert", png, *extra, "-colors", str(colours), "PNG24:" + out])
            results[(colours, label)] = np.asarray(Image.open(out).convert("RGB"))
    return results


def timed(command):
    """Wall time and the peak resident memory (MB) of one process."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    start = time.perf_counter()
    run(command)
    elapsed = time.perf_counter() - start
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    return elapsed, peak / 1024 if peak > before else float("nan")


def measure_speed(build, work):
    tool = os.path.join(build, "bench", "pirokel_quality_tool")
    folder = os.path.join(work, "bench-pictures")
    run([os.path.join(build, "bench", "pirokel_make_pictures"), folder, "0"])
    photo12 = os.path.join(folder, "photo.bmp")
    photo20 = os.path.join(work, "photo20.bmp")
    big = np.asarray(Image.open(photo12))
    Image.fromarray(big).resize((5200, 3900), Image.BICUBIC).save(photo20)
    print("\nSpeed and memory, whole process (best of 3 for the program; one run of pngquant):")
    print(f"{'picture':10} {'mode':28} {'time s':>8} {'peak MB':>8} {'x design':>9} {'x pngquant':>10} {'src+out+64':>10}")
    for path, label in ((photo12, "12 MP"), (photo20, "20 MP")):
        png = path[:-4] + ".png"
        Image.open(path).save(png)
        pixels = Image.open(path).size[0] * Image.open(path).size[1]
        for colours in (256, 16):
            pngquant_time, _ = timed(["pngquant", "--force", "--output", png[:-4] + "-q.png", str(colours), png])
            # A fresh process's maximum resident set: the tool's own ru_maxrss
            # is read through RUSAGE_CHILDREN, which keeps the largest child.
            design = None
            for palette, dither in MODES[:4]:
                best, peak = float("inf"), 0.0
                for _ in range(3):
                    start = time.perf_counter()
                    proc = subprocess.run(["/usr/bin/time", "-f", "%M", tool, path, os.path.join(work, "speed.bmp"), str(colours), palette, dither],
                                          check=True, capture_output=True, text=True)
                    best = min(best, time.perf_counter() - start)
                    peak = max(peak, int(proc.stderr.strip().splitlines()[-1]) / 1024)
                if design is None:
                    design = best
                limit = (pixels * 3 + pixels * (1 if colours == 256 else 0.5)) / 2**20 + 64
                print(f"{label:10} {str(colours) + ' ' + palette + '/' + dither:28} {best:8.3f} {peak:8.1f} {best / design:9.2f} {best / pngquant_time:10.3f} {limit:10.1f}")
            print(f"{label:10} {str(colours) + ' pngquant':28} {pngquant_time:8.3f}")


def main():
    flags = {a for a in sys.argv[1:] if a.startswith("--")}
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    build = os.path.abspath(args[0] if args else "build")
    work = args[1] if len(args) > 1 else tempfile.mkdtemp(prefix="pirokel-quality-")
    os.makedirs(work, exist_ok=True)
    if "--speed-only" in flags:
        measure_speed(build, work)
        return
    tool = os.path.join(build, "bench", "pirokel_quality_tool")
    pictures = {**photo_pictures(), **drawn_pictures()}
    errors = {}  # (colours, method) -> list of per-pixel error arrays
    blurred = {}  # (colours, method, sigma) -> list of means over the photos and the sky
    flat = {}  # (colours, method) -> list of flat pictures' mean errors
    for name, img in pictures.items():
        for key, result in convert_all(tool, work, name, img).items():
            e = ciede(img, result)
            errors.setdefault(key, []).append(e)
            if name in FLAT:
                flat.setdefault(key, []).append(e.mean())
            else:
                for sigma in (1, 2):
                    blurred.setdefault(key + (sigma,), []).append(blurred_error(img, result, sigma))
    methods = sorted({m for _, m in errors})
    print(f"{len(pictures)} pictures: {', '.join(pictures)}")
    print("\nCIEDE2000 per pixel: mean over the pictures of each picture's mean, and the 99th percentile of all pixels")
    print(f"{'method':24} {'256 mean':>9} {'256 p99':>8} {'16 mean':>8} {'16 p99':>8} {'flat 256':>9} {'flat 16':>8}")
    for method in methods:
        row = []
        for colours in (256, 16):
            e = errors[(colours, method)]
            row += [np.mean([x.mean() for x in e]), np.percentile(np.concatenate(e), 99)]
        row += [np.mean(flat[(256, method)]), np.mean(flat[(16, method)])]
        print(f"{method:24} " + " ".join(f"{v:8.2f}" for v in row))
    print("\nCIEDE2000 after a Gaussian blur in linear light, photos and sky (mean of the pictures' means)")
    print(f"{'method':24} {'256 s=1':>8} {'256 s=2':>8} {'16 s=1':>8} {'16 s=2':>8}")
    for method in methods:
        row = [np.mean(blurred[(colours, method, sigma)]) for colours in (256, 16) for sigma in (1, 2)]
        print(f"{method:24} " + " ".join(f"{v:8.2f}" for v in row))
    if "--no-speed" in flags:
        return
    if shutil.which("/usr/bin/time"):
        measure_speed(build, work)
    else:
        print("\n/usr/bin/time (package time) is missing: speed and memory not measured")


if __name__ == "__main__":
    main()
