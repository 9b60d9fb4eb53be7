#!/usr/bin/python3
"""Quality bench of the portable backend against Pillow.

For every photo under samples/ (and a few pictures derived from them: a large
one that the decoder shrinks by DCT scaling, a CMYK and a grayscale one), the
CLI makes an icon in Crop and in Shrink mode; the icon is read back here and
measured:

  (a) palette: each 8- and 4-bit image against the 32-bit image of its side,
      both lightly blurred (Gaussian, sigma 0.7), next to Pillow's median cut
      (quantize(..., MEDIANCUT)) of that same 32-bit image. Ours must be at
      least as good as Pillow's.
  (b) scaling: each 32-bit image against Pillow's
      resize(size, BICUBIC, box=source) of the picture as Pillow decodes it,
      over the drawn rectangle. The 256 image must reach 35 dB.

Usage: bench/quality.py [--cli build/linux/cli/tilemint-cli] [--samples samples]
Exit status 1 when a requirement fails.
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

SIDES = (256, 64, 48, 32, 24, 16)
BLUR_SIGMA = 0.7
MIN_SCALING_PSNR = 35.0


def fit(width, height, side, crop):
    """Drawn and source rectangles, (left, top, right, bottom), as the converter fits them."""
    if crop:
        m = min(width, height)
        return (0, 0, side, side), ((width - m) // 2, (height - m) // 2, (width + m) // 2, (height + m) // 2)
    m = min(height * side, width * side)
    dw, dh = m // height, m // width
    return ((side - dw) // 2, (side - dh) // 2, (side + dw) // 2, (side + dh) // 2), (0, 0, width, height)


def read_ico(path):
    """{(side, bits): (rgb array top-down, opaque mask top-down)} of every image in the icon."""
    data = open(path, "rb").read()
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    if kind != 1:
        raise ValueError(f"{path}: not an icon")
    images = {}
    for i in range(count):
        _, _, _, _, _, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        _, width, height2, _, bit_count = struct.unpack_from("<IiiHH", data, offset)
        height = height2 // 2
        at = offset + 40
        colours = 1 << bit_count if bit_count <= 8 else 0
        table = np.frombuffer(data, np.uint8, colours * 4, at).reshape(-1, 4) if colours else None
        at += colours * 4
        row = (width * bit_count + 31) // 32 * 4
        xor = np.frombuffer(data, np.uint8, row * height, at).reshape(height, row)[::-1]
        at += row * height
        mask_row = (width + 31) // 32 * 4
        mask = np.frombuffer(data, np.uint8, mask_row * height, at).reshape(height, mask_row)[::-1]
        transparent = np.unpackbits(mask, axis=1)[:, :width].astype(bool)
        if bit_count == 32:
            bgra = xor[:, : width * 4].reshape(height, width, 4)
            rgb = bgra[..., 2::-1]
            opaque = bgra[..., 3] > 0
        else:
            if bit_count == 8:
                index = xor[:, :width]
            else:
                index = np.stack([xor >> 4, xor & 15], axis=2).reshape(height, -1)[:, :width]
            rgb = table[index][..., 2::-1]
            opaque = ~transparent
        images[(width, bits)] = (rgb.astype(np.float64), opaque)
    return images


def blur(rgb):
    """Separable Gaussian blur with edge pixels repeated."""
    radius = 2
    x = np.arange(-radius, radius + 1)
    kernel = np.exp(-(x * x) / (2 * BLUR_SIGMA * BLUR_SIGMA))
    kernel /= kernel.sum()
    out = rgb
    for axis in (0, 1):
        padded = np.pad(out, [(radius, radius) if a == axis else (0, 0) for a in range(3)], mode="edge")
        out = sum(k * np.take(padded, range(i, i + out.shape[axis]), axis=axis) for i, k in enumerate(kernel))
    return out


def psnr(a, b):
    mse = np.mean((a - b) ** 2)
    return float("inf") if mse == 0 else 10 * np.log10(255.0 * 255.0 / mse)


def show(value):
    """A PSNR for the table: 'exact' where the images are identical."""
    return "exact" if value == float("inf") else f"{value:.2f}"


def drawn_region(rgb, rect):
    left, top, right, bottom = rect
    return rgb[top:bottom, left:right]


def palette_rows(label, images, crop, width, height):
    rows = []
    for side in SIDES[1:]:
        drawn, _ = fit(width, height, side, crop)
        if drawn[2] <= drawn[0] or drawn[3] <= drawn[1]:
            continue
        reference = drawn_region(images[(side, 32)][0], drawn)
        pillow_input = Image.fromarray(reference.astype(np.uint8), "RGB")
        for bits, colours in ((8, 256), (4, 16)):
            ours = drawn_region(images[(side, bits)][0], drawn)
            pillow = pillow_input.quantize(colors=colours, method=Image.Quantize.MEDIANCUT).convert("RGB")
            theirs = np.asarray(pillow, np.float64)
            rows.append((label, side, bits, psnr(blur(ours), blur(reference)), psnr(blur(theirs), blur(reference))))
    return rows


def scaling_rows(label, images, crop, picture):
    rows = []
    for side in SIDES:
        drawn, source = fit(picture.width, picture.height, side, crop)
        size = (drawn[2] - drawn[0], drawn[3] - drawn[1])
        if size[0] <= 0 or size[1] <= 0:
            continue
        theirs = np.asarray(picture.resize(size, Image.BICUBIC, box=source), np.float64)
        ours = drawn_region(images[(side, 32)][0], drawn)
        rows.append((label, side, psnr(ours, theirs)))
    return rows


def derived_pictures(samples, folder):
    """Pictures the samples lack: large enough for DCT scaling, CMYK, grayscale."""
    made = []
    sources = sorted(samples)
    if not sources:
        return made
    base = Image.open(sources[0]).convert("RGB")
    large = base.resize((base.width * 5 // 2, base.height * 5 // 2), Image.LANCZOS)
    for name, picture in (("large.jpg", large), ("cmyk.jpg", base.convert("CMYK")), ("gray.jpg", base.convert("L"))):
        path = os.path.join(folder, name)
        picture.save(path, quality=92)
        made.append(path)
    return made


def find_samples(root):
    found = []
    for folder, _, names in os.walk(root):
        found += [os.path.join(folder, n) for n in names if n.lower().endswith((".jpg", ".jpeg"))]
    return sorted(found)


def main():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", default=os.path.join(here, "build", "linux", "cli", "tilemint-cli"))
    parser.add_argument("--samples", default=os.path.join(here, "samples"))
    args = parser.parse_args()

    palette, scaling = [], []
    with tempfile.TemporaryDirectory() as folder:
        samples = find_samples(args.samples)
        pictures = samples + derived_pictures(samples, folder)
        for path in pictures:
            name = os.path.relpath(path, args.samples) if path in samples else "derived/" + os.path.basename(path)
            picture = Image.open(path).convert("RGB")
            for crop in (True, False):
                label = f"{name} {'crop' if crop else 'shrink'}"
                icon = os.path.join(folder, "out.ico")
                mode = "--crop" if crop else "--shrink"
                subprocess.run([args.cli, "--quiet", mode, path, icon], check=True)
                images = read_ico(icon)
                palette += palette_rows(label, images, crop, picture.width, picture.height)
                scaling += scaling_rows(label, images, crop, picture)

    print(f"(a) palette: PSNR in dB after a Gaussian blur (sigma {BLUR_SIGMA}), against the 32-bit image")
    print(f"{'picture':42} {'side':>4} {'bpp':>3} {'ours':>7} {'Pillow':>7} {'diff':>6}")
    for label, side, bits, ours, theirs in palette:
        diff = f"{ours - theirs:+6.2f}" if np.isfinite(ours - theirs) else f"{'':6}"
        print(f"{label:42} {side:4} {bits:3} {show(ours):>7} {show(theirs):>7} {diff}")
    for bits in (8, 4):
        chosen = [r for r in palette if r[2] == bits]
        finite = [r for r in chosen if np.isfinite(r[3]) and np.isfinite(r[4])]
        print(f"{bits} bpp: mean of {len(finite)} inexact images ours {np.mean([r[3] for r in finite]):.2f} dB, "
              f"Pillow {np.mean([r[4] for r in finite]):.2f} dB; ours worse on "
              f"{sum(r[3] < r[4] for r in chosen)} of {len(chosen)}")

    print()
    print("(b) scaling: PSNR in dB of each 32-bit image against Pillow's BICUBIC resize with box=")
    print(f"{'picture':42} " + " ".join(f"{s:>6}" for s in SIDES))
    by_label = {}
    for label, side, value in scaling:
        by_label.setdefault(label, {})[side] = value
    for label, values in by_label.items():
        print(f"{label:42} " + " ".join(f"{show(values[s]) if s in values else '-':>6}" for s in SIDES))

    palette_ok = all(r[3] >= r[4] for r in palette)
    worst = min(v for _, side, v in scaling if side == 256)
    scaling_ok = worst >= MIN_SCALING_PSNR
    print()
    print(f"{'PASS' if palette_ok else 'FAIL'}: every 8- and 4-bit image at least as close as Pillow's median cut")
    print(f"{'PASS' if scaling_ok else 'FAIL'}: every 256 image within {MIN_SCALING_PSNR:.0f} dB of Pillow "
          f"(worst {worst:.2f} dB)")
    return 0 if palette_ok and scaling_ok else 1


if __name__ == "__main__":
    sys.exit(main())
