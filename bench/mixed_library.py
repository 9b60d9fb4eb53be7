#!/usr/bin/python3
"""Writes a mixed library of JPEG photos for bench/memory.sh.

--photos N photos (default 150) of 0.1 to 40 megapixels, log-uniform (as a
camera roll mixes thumbnails, phone shots and high-resolution stills), 3:2
or 2:3, a third of them progressive (whose decode holds a whole picture's
coefficients), in a few folders. With --profile-photos N instead: N photos
of 2 megapixels, each carrying an ICC profile of just under 4 MiB (an RGB
profile whose 65^3 16-bit colour table keeps every colour, padded by a tag
of the maker's own that the checks leave out) in 64 APP2 markers.
Deterministic: the same arguments write the same files. Needs cjpeg.

Usage: bench/mixed_library.py FOLDER [--photos N] [--profile-photos N]
"""

import argparse
import math
import os
import random
import struct
import subprocess

MAX_CHUNK = 65519  # an APP2 marker's data, less "ICC_PROFILE\\0" and the chunk's number and count
PROFILE_BYTES = 4 * 1024 * 1024 - 4096


def ppm(width, height, seed):
    """A gradient that moves a step each row, so every row differs."""
    base = bytes((x * 7 + seed) & 255 for x in range(width * 3))
    rows = [base.translate(bytes((v + y) & 255 for v in range(256))) for y in range(256)]
    body = b"".join(rows[y & 255] for y in range(height))
    return b"P6\n%d %d\n255\n" % (width, height) + body


def write_jpeg(path, width, height, progressive, seed):
    command = ["cjpeg", "-quality", "85"] + (["-progressive"] if progressive else [])
    with open(path, "wb") as out:
        subprocess.run(command, input=ppm(width, height, seed), stdout=out, check=True)


def tag(signature, data):
    return signature, data


def icc_profile():
    """RGB to XYZ through a 65^3 16-bit lutAToB that keeps each colour, and a
    private tag that pads the whole to PROFILE_BYTES."""
    grid = 65
    step = 65535 // (grid - 1)
    points = b"".join(struct.pack(">HHH", r * step // 2, g * step // 2, b * step // 2)
                      for r in range(grid) for g in range(grid) for b in range(grid))
    para = b"para" + bytes(4) + struct.pack(">HHi", 0, 0, 65536)
    curves = para * 3
    clut = bytes([grid] * 3 + [0] * 13) + bytes([2, 0, 0, 0]) + points
    clut += bytes(-len(clut) % 4)
    b_at = 32
    clut_at = b_at + len(curves)
    a_at = clut_at + len(clut)
    mab = b"mAB " + bytes(4) + bytes([3, 3, 0, 0]) + struct.pack(">5I", b_at, 0, 0, clut_at, a_at) + curves + clut + curves
    white = b"XYZ " + bytes(4) + struct.pack(">3i", 63190, 65536, 54061)
    text = b"mixed library\0"
    desc = b"desc" + bytes(4) + struct.pack(">I", len(text)) + text + bytes(79)
    tags = [(b"desc", desc), (b"wtpt", white), (b"A2B0", mab)]
    head = 128 + 4 + 12 * (len(tags) + 1)
    used = head + sum(len(data) + 3 & ~3 for _, data in tags)
    tags.append((b"zpad", b"zpad" + bytes(PROFILE_BYTES - used - 4)))
    table = b""
    body = b""
    for signature, data in tags:
        table += signature + struct.pack(">II", head + len(body), len(data))
        body += data + bytes(-len(data) % 4)
    size = head + len(body)
    header = (struct.pack(">I", size) + b"none" + bytes([4, 0x20, 0, 0]) + b"mntrRGB XYZ " + bytes(12) + b"acsp" +
              bytes(28) + struct.pack(">3i", 63190, 65536, 54061) + bytes(48))
    return header + struct.pack(">I", len(tags)) + table + body


def embedded(jpeg, profile):
    chunks = [profile[i:i + MAX_CHUNK] for i in range(0, len(profile), MAX_CHUNK)]
    markers = b""
    for number, chunk in enumerate(chunks, 1):
        data = b"ICC_PROFILE\0" + bytes([number, len(chunks)]) + chunk
        markers += b"\xff\xe2" + struct.pack(">H", len(data) + 2) + data
    return jpeg[:2] + markers + jpeg[2:]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--photos", type=int, default=150)
    parser.add_argument("--profile-photos", type=int, default=0)
    args = parser.parse_args()
    draw = random.Random(2138)
    if args.profile_photos:
        os.makedirs(args.folder, exist_ok=True)
        plain = os.path.join(args.folder, "plain.jpg")
        write_jpeg(plain, 1732, 1155, False, 1)
        with open(plain, "rb") as source:
            jpeg = embedded(source.read(), icc_profile())
        os.remove(plain)
        for i in range(args.profile_photos):
            with open(os.path.join(args.folder, "tagged-%d.jpg" % i), "wb") as out:
                out.write(jpeg)
        return
    for i in range(args.photos):
        megapixels = math.exp(draw.uniform(math.log(0.1), math.log(40)))
        long_side = int(math.sqrt(megapixels * 1e6 * 1.5))
        short_side = int(long_side / 1.5)
        width, height = (long_side, short_side) if draw.random() < 0.7 else (short_side, long_side)
        folder = os.path.join(args.folder, "roll-%d" % (i % 5))
        os.makedirs(folder, exist_ok=True)
        write_jpeg(os.path.join(folder, "p%03d.jpg" % i), width, height, draw.random() < 1 / 3, i)


if __name__ == "__main__":
    main()
