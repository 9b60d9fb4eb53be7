#!/usr/bin/python3
"""One job's CPU time against the decode floor, on small, medium and large photos.

For each tree, the floor is the decode alone at the DCT scale the tool
decodes at, in one process: Pillow's draft() then load() of every file, in
CPU seconds (getrusage). Each --cli (give it again to set a before beside
an after) converts the tree with --jobs 1, and on the small tree
vipsthumbnail --size 256 (VIPS_CONCURRENCY=1) makes one image a file, all
files in one process; their CPU seconds are the child's rusage. With
--jobs N each --cli converts the large tree again with N jobs, to compare a
file's CPU time there with one job's.

The rounds go in turn, every command once a round, and the least CPU time of
--runs rounds is kept: another program's load on a shared machine only adds
to it.

Usage: bench/floor.py --cli OLD --cli NEW [--runs 5] [--jobs 8] [--cache DIR]
Needs python3-pil and libvips-tools (tools/setup-bench.sh), and run.py's
photos (it fetches them into the same cache when they are not there).
"""

import argparse
import os
import resource
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

import run

SMALL_SIZE = (640, 480)
SMALL_PER_PHOTO = 20
# Phone exports and scans of 2 to 3 megapixels, 1600x1200 to 2000x1500.
MEDIUM_SIZES = ((1600, 1200), (1800, 1350), (2000, 1500))
MEDIUM_PER_PHOTO = 6
LARGE_COPIES = 3


def resized(photo, size, variant):
    """A crop of the photo's middle, shifted by variant, resized to size."""
    with Image.open(photo) as picture:
        picture = picture.convert("RGB")
        width, height = picture.size
        share = 0.6 + 0.4 * (variant % 5) / 4
        crop_w = min(width, int(height * share * size[0] / size[1]))
        crop_h = int(crop_w * size[1] / size[0])
        left = (width - crop_w) * ((variant * 7) % 11) // 10
        top = (height - crop_h) * ((variant * 3) % 7) // 6
        return picture.crop((left, top, left + crop_w, top + crop_h)).resize(size, Image.LANCZOS)


def build_trees(photos, root):
    trees = {name: os.path.join(root, name) for name in ("small", "medium", "large")}
    for folder in trees.values():
        os.makedirs(folder)
    for p, photo in enumerate(photos):
        stem = os.path.splitext(os.path.basename(photo))[0]
        for v in range(SMALL_PER_PHOTO):
            resized(photo, SMALL_SIZE, v).save(os.path.join(trees["small"], f"{stem}-{v:02d}.jpg"), quality=88)
        for v in range(MEDIUM_PER_PHOTO):
            size = MEDIUM_SIZES[(p + v) % len(MEDIUM_SIZES)]
            resized(photo, size, v).save(os.path.join(trees["medium"], f"{stem}-{v:02d}.jpg"), quality=88)
        for c in range(LARGE_COPIES):
            shutil.copy(photo, os.path.join(trees["large"], f"{c}-{os.path.basename(photo)}"))
    return trees


def pictures(tree):
    return sorted(os.path.join(tree, n) for n in os.listdir(tree))


def floor_seconds(files):
    """CPU seconds of decoding every file at the tool's scale, in this process."""
    before = resource.getrusage(resource.RUSAGE_SELF)
    for path in files:
        with Image.open(path) as picture:
            shrink = run.dct_shrink(*picture.size)
            picture.draft("RGB", (picture.width // shrink, picture.height // shrink))
            picture.load()
    after = resource.getrusage(resource.RUSAGE_SELF)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def child_seconds(command, out, env=None):
    """CPU seconds (user and system) of one run of command, writing into out made afresh."""
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        sys.exit(f"bench: {' '.join(command)} failed ({status})")
    return usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", action="append", required=True, help="a tilemint-cli (again for more)")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--jobs", type=int, default=8, help="the job count set beside one job (0: none)")
    parser.add_argument("--cache", default=run.DEFAULT_CACHE)
    args = parser.parse_args()
    clis = [run.built_cli(path) for path in args.cli]
    photos = run.build_photos(args.cache)

    with tempfile.TemporaryDirectory() as work:
        trees = build_trees(photos, os.path.join(work, "trees"))
        out = os.path.join(work, "out")
        vips_env = dict(os.environ, VIPS_CONCURRENCY="1")
        rounds = []
        for name, tree in trees.items():
            files = pictures(tree)
            rounds.append((name, "floor", lambda files=files: floor_seconds(files)))
            for k, cli in enumerate(clis):
                rounds.append((name, k, lambda cli=cli, tree=tree: child_seconds([cli, "--jobs", "1", tree, out], out)))
            if name == "small":
                vips = ["vipsthumbnail", "--size", "256", "-o", os.path.join(out, "%s.jpg"), *files]
                rounds.append((name, "vips", lambda vips=vips: child_seconds(vips, out, vips_env)))
            if name == "large" and args.jobs > 1:
                for k, cli in enumerate(clis):
                    command = [cli, "--jobs", str(args.jobs), tree, out]
                    rounds.append((name, ("jobs", k), lambda command=command: child_seconds(command, out)))
        best = {}
        for _ in range(args.runs):
            for name, what, measure in rounds:
                seconds = measure()
                key = (name, what)
                best[key] = min(best.get(key, seconds), seconds)
        report(trees, clis, best, args)


def report(trees, clis, best, args):
    print(f"CPU seconds, the least of {args.runs} rounds; 'x floor' is a run's CPU time over the decode's alone")
    for k, cli in enumerate(clis):
        print(f"  cli {k + 1}: {cli}")
    header = f"{'tree':8} {'files':>5} {'floor s':>8}" + "".join(f" {'cli ' + str(k + 1) + ' s':>9} {'x floor':>7}"
                                                              for k in range(len(clis)))
    print(header)
    for name, tree in trees.items():
        floor = best[(name, "floor")]
        line = f"{name:8} {len(pictures(tree)):5} {floor:8.3f}"
        for k in range(len(clis)):
            line += f" {best[(name, k)]:9.3f} {best[(name, k)] / floor:7.2f}"
        print(line)
    vips = best[("small", "vips")]
    print(f"vipsthumbnail --size 256 on the small tree: {vips:.3f} s; "
          + ", ".join(f"cli {k + 1} {vips / best[('small', k)]:.2f}x as fast" for k in range(len(clis))))
    if args.jobs > 1:
        print(f"large tree at --jobs {args.jobs} against --jobs 1 (CPU seconds): "
              + ", ".join(f"cli {k + 1} {best[('large', ('jobs', k))] / best[('large', k)]:.2f}"
                          for k in range(len(clis))))


if __name__ == "__main__":
    main()
