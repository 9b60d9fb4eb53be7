#!/usr/bin/python3
"""Colour management (--color-manage) on wide-gamut photos: quality and cost.

Quality: every photo under samples/ is converted from sRGB into Adobe RGB
(1998) and into ProPhoto RGB by jpgicc (Little CMS, relative colorimetric,
quality 95, the profile embedded; the profiles of Debian's colord-data). The
256 image of each one's icon, made without and with --color-manage, is
measured against the 256 image of the icon of the sRGB original (PSNR over
red, green and blue, in dB).

Cost: the photos of bench/run.py's corpus, untagged and converted into
Adobe RGB the same way, each in a tree of its own; tilemint-cli --jobs 1
runs over each tree without and with --color-manage, and djpeg decodes the
tagged tree at the tool's DCT scale. What --color-manage adds on the tagged
tree is the transform's cost (reading the profile, looking up the thread's
transform, converting the decoded rows), given as a share of the decode.

Usage: bench/colour.py [--cli PATH] [--copies 5] [--runs 5]
Needs what bench/run.py needs, and jpgicc (liblcms2-utils) and the profiles
of colord-data (tools/setup-bench.sh installs them). Linux.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

import run
from quality import find_samples, psnr, read_ico

PROFILES = "/usr/share/color/icc/colord"
WIDE_GAMUTS = (("Adobe RGB", "AdobeRGB1998.icc"), ("ProPhoto RGB", "ProPhotoRGB.icc"))
TIMED_GAMUT = "AdobeRGB1998.icc"


def to_gamut(source, profile, dest):
    """source (sRGB) converted into profile's colours, the profile embedded."""
    subprocess.run(["jpgicc", "-t1", "-q95", "-e", f"-o{os.path.join(PROFILES, profile)}", source, dest], check=True,
                   stderr=subprocess.DEVNULL)


def icon_256(cli, picture, folder, options=()):
    icon = os.path.join(folder, "icon.ico")
    subprocess.run([cli, "--quiet", *options, picture, icon], check=True)
    return read_ico(icon)[(256, 32)][0]


def quality_rows(cli, samples, folder):
    rows = []
    for sample in samples:
        original = icon_256(cli, sample, folder)
        for label, profile in WIDE_GAMUTS:
            tagged = os.path.join(folder, "tagged.jpg")
            to_gamut(sample, profile, tagged)
            before = psnr(icon_256(cli, tagged, folder), original)
            after = psnr(icon_256(cli, tagged, folder, ["--color-manage"]), original)
            rows.append((os.path.basename(sample), label, before, after))
    return rows


def cost_rounds(cli, photos, work, copies, runs):
    untagged = os.path.join(work, "untagged")
    tagged = os.path.join(work, "tagged")
    sources = []
    for photo in photos:
        dest = os.path.join(work, "sources", os.path.basename(photo))
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        to_gamut(photo, TIMED_GAMUT, dest)
        sources.append(dest)
    run.copy_tree(photos, copies * len(photos), untagged)
    files = run.copy_tree(sources, copies * len(photos), tagged)
    djpeg, _, _ = run.peer_scripts(work)
    scaled = os.path.join(work, "scaled")
    with open(scaled, "w") as listing:
        for path in files:
            width, height, _, _ = run.describe(path)
            listing.write(f"{run.dct_shrink(width, height)} {path}\n")
    out = os.path.join(work, "out")
    rounds = [
        ("untagged", f"{cli} --quiet --jobs 1 {untagged} {out}"),
        ("untagged, --color-manage", f"{cli} --quiet --jobs 1 --color-manage {untagged} {out}"),
        ("Adobe RGB", f"{cli} --quiet --jobs 1 {tagged} {out}"),
        ("Adobe RGB, --color-manage", f"{cli} --quiet --jobs 1 --color-manage {tagged} {out}"),
        ("Adobe RGB, djpeg at the tool's scale", f"sh {djpeg} {scaled}"),
    ]
    seconds = {}
    for label, command in rounds:
        print(f"bench: {label} ...", file=sys.stderr, flush=True)
        seconds[label] = run.timed(command, out, runs)[0]
    return len(files), seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", default=run.DEFAULT_CLI)
    parser.add_argument("--samples", default=os.path.join(run.HERE, "samples"))
    parser.add_argument("--copies", type=int, default=5, help="copies of each photo in each timed tree")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--cache", default=run.DEFAULT_CACHE)
    args = parser.parse_args()
    cli = run.built_cli(args.cli)

    work = tempfile.mkdtemp(prefix="tilemint-colour-")
    try:
        rows = quality_rows(cli, find_samples(args.samples), work)
        files, seconds = cost_rounds(cli, run.build_photos(args.cache), work, args.copies, args.runs)
    finally:
        shutil.rmtree(work)

    print("256 image against the icon of the sRGB original, dB")
    print(f"{'photo':22} {'converted into':14} {'as stored':>9} {'--color-manage':>14}")
    for name, label, before, after in rows:
        print(f"{name:22} {label:14} {before:9.2f} {after:14.2f}")
    for label, _ in WIDE_GAMUTS:
        chosen = [r for r in rows if r[1] == label]
        print(f"{label}: {min(r[2] for r in chosen):.1f}-{max(r[2] for r in chosen):.1f} dB as stored, "
              f"{min(r[3] for r in chosen):.1f}-{max(r[3] for r in chosen):.1f} dB with --color-manage")
    print()
    print(f"Time, {files} files a tree, one job, medians of {args.runs} runs")
    for label, value in seconds.items():
        print(f"{label:38} {value:7.2f} s {1000 * value / files:7.1f} ms a file")
    transform = seconds["Adobe RGB, --color-manage"] - seconds["Adobe RGB"]
    decode = seconds["Adobe RGB, djpeg at the tool's scale"]
    idle = seconds["untagged, --color-manage"] - seconds["untagged"]
    print(f"the transform: {1000 * transform / files:.1f} ms a file, {100 * transform / decode:.1f}% of the decode; "
          f"--color-manage on untagged photos: {100 * idle / decode:+.1f}%")
    return 0


if __name__ == "__main__":
    sys.exit(main())
