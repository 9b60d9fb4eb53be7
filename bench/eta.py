#!/usr/bin/python3
"""How close tilemint-cli's time left comes to the truth, on a mixed library.

Builds a library like a real one from the bench photos: copies resized with
ImageMagick from 0.3 to 24 megapixels, a few progressive, a few broken (cut
in half), spread over nested folders as hard links to one copy of each
(made once, kept in the cache). Runs tilemint-cli over it in a
pseudo-terminal (util-linux script, with the timing of every write logged),
reads each drawn progress line back with the moment it was drawn, and
prints the first ETA shown and, at 10%, 25%, 50% and 75% of the run's
time, the ETA the line showed
against the time really left (as a ratio: 1 is the truth), the percentage
the bar showed at half time, and what an estimate from files alone
(elapsed / done * left) would have said. The runs: one job, the default
jobs, and --update after a tenth of the icons were deleted.

Usage: bench/eta.py [--cli PATH] [--photos DIR] [--files 3008] [--columns 120]
       [--runs jobs1,jobs0,update1,update0]
The photos are bench/run.py's corpus (~/.cache/tilemint-bench/photos). Linux.
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import tempfile

POINTS = (10, 25, 50, 75)
LINE = re.compile(rb"(\d+)%  (\d+)/(\d+)  [\d.]+ files/s(?:  ETA ((?:\d+:)?\d+:\d\d))?")
CONTROL = re.compile(rb"\x1b\[\d*[A-Za-z]")
# Long sides of the resized copies: 640 x 480 is 0.3 megapixels, 6000 x 4000 24.
SIDES = (640, 1024, 1600, 2048, 2560, 3264, 4096, 6000)
PROGRESSIVE_SHARE = 0.02
BROKEN_FILES = 3
FOLDERS = 129


def seconds_of(eta):
    value = 0
    for part in eta.split(b":"):
        value = value * 60 + int(part)
    return value


def make_copies(photos, cache):
    """The distinct pictures of the library: (path, kind), made once."""
    os.makedirs(cache, exist_ok=True)
    copies = []
    for name in sorted(os.listdir(photos)):
        if not name.lower().endswith(".jpg"):
            continue
        stem = os.path.splitext(name)[0]
        for side in SIDES:
            for progressive in (False, True):
                dest = os.path.join(cache, "%s-%d%s.jpg" % (stem, side, "-p" if progressive else ""))
                if not os.path.exists(dest):
                    interlace = ["-interlace", "JPEG"] if progressive else []
                    subprocess.run(["convert", os.path.join(photos, name), "-resize", "%dx%d" % (side, side),
                                    "-strip", "-quality", "90"] + interlace + [dest + ".part"], check=True)
                    os.rename(dest + ".part", dest)
                copies.append((dest, "progressive" if progressive else "baseline"))
        broken = os.path.join(cache, "%s-broken.jpg" % stem)
        if not os.path.exists(broken):
            data = open(os.path.join(photos, name), "rb").read()
            open(broken, "wb").write(data[:len(data) // 2])
        copies.append((broken, "broken"))
    return copies


def make_library(copies, files, root):
    """files pictures in FOLDERS nested folders, hard links where allowed."""
    rng = random.Random(3008)
    baseline = [path for path, kind in copies if kind == "baseline"]
    progressive = [path for path, kind in copies if kind == "progressive"]
    broken = [path for path, kind in copies if kind == "broken"]
    folders = ["y%d/m%02d/d%02d" % (f // 43, f // 3 % 14, f % 3) for f in range(FOLDERS)]
    tree = os.path.join(root, "in")
    for index in range(files):
        if index < BROKEN_FILES:
            source = broken[index % len(broken)]
        elif rng.random() < PROGRESSIVE_SHARE:
            source = rng.choice(progressive)
        else:
            source = rng.choice(baseline)
        dest = os.path.join(tree, folders[index % FOLDERS], "IMG_%05d.jpg" % index)
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        try:
            os.link(source, dest)
        except OSError:
            shutil.copyfile(source, dest)
    return tree


def run_in_terminal(cli, options, tree, out, root, columns):
    """The frames the run drew: (seconds since start, bytes of the line)."""
    transcript = os.path.join(root, "transcript")
    timing = os.path.join(root, "timing")
    command = "stty cols %d rows 24; exec %s %s %s %s 2>/dev/null" % (columns, cli, options, tree, out)
    subprocess.run(["script", "-q", "-T", timing, "-O", transcript, "-c", command],
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=False)
    data = open(transcript, "rb").read()
    data = data[data.index(b"\n") + 1:]  # script's own first line
    frames = []
    at, offset = 0.0, 0
    for line in open(timing):
        delay, size = line.split()
        at += float(delay)
        chunk = CONTROL.sub(b"", data[offset:offset + int(size)])
        offset += int(size)
        for piece in re.split(rb"[\r\n]", chunk):
            match = LINE.search(piece)
            if match:
                frames.append((at, match))
    return frames, at


def report(label, frames, total_seconds):
    first = next(((at, m) for at, m in frames if m[4] is not None), None)
    cells = ["%s at %.1f s / %.1f s = %.2f" % (first[1][4].decode(), first[0], total_seconds - first[0],
                                                 seconds_of(first[1][4]) / (total_seconds - first[0]))
             if first else "-"]
    for point in POINTS:
        moment = total_seconds * point / 100
        shown = next(((at, m) for at, m in frames if at >= moment and m[4] is not None), None)
        if shown is None:
            cells.append("-")
            continue
        at, match = shown
        left = total_seconds - at
        eta = seconds_of(match[4])
        done, total = int(match[2]), int(match[3])
        by_files = at / done * (total - done) if done else float("nan")
        cells.append("%d s / %.1f s = %.2f (files alone %.2f)" % (eta, left, eta / left, by_files / left))
    half = next((m for at, m in frames if at >= total_seconds / 2), None)
    bar = "%s%% (%s/%s files)" % (half[1].decode(), half[2].decode(), half[3].decode()) if half else "-"
    print("| %s, %.1f s | %s | %s |" % (label, total_seconds, " | ".join(cells), bar))


def delete_a_tenth(out):
    icons = sorted(os.path.join(folder, name) for folder, _, names in os.walk(out) for name in names
                   if name.endswith(".ico"))
    for icon in random.Random(10).sample(icons, len(icons) // 10):
        os.remove(icon)
    return len(icons) // 10


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default=os.path.join(os.path.dirname(__file__), "..", "build", "linux", "cli",
                                                      "tilemint-cli"))
    parser.add_argument("--photos", default=os.path.expanduser("~/.cache/tilemint-bench/photos"))
    parser.add_argument("--files", type=int, default=3008)
    parser.add_argument("--columns", type=int, default=120)
    parser.add_argument("--runs", default="jobs1,jobs0,update1,update0")
    args = parser.parse_args()
    cache = os.path.join(os.path.dirname(os.path.abspath(args.photos)), "mixed")
    copies = make_copies(args.photos, cache)
    cli = os.path.abspath(args.cli)
    # Beside the copies, so that the library's files can be hard links.
    root = tempfile.mkdtemp(prefix="tilemint-eta-", dir=cache)
    try:
        tree = make_library(copies, args.files, root)
        print("%d files (%d distinct), %d nested folders" % (args.files, len(copies), FOLDERS))
        print("| run, time | first ETA / left = ratio | at 10%: ETA / left = ratio | at 25% | at 50% | at 75% "
              "| bar at half time |")
        print("|---|---|---|---|---|---|---|")
        out = os.path.join(root, "out")
        for run in args.runs.split(","):
            jobs = int(run[-1])
            options = "" if jobs == 0 else "--jobs %d" % jobs
            label = "%s jobs" % (jobs or "default")
            if run.startswith("update"):
                if not os.path.isdir(out):
                    run_in_terminal(cli, "", tree, out, root, args.columns)
                missing = delete_a_tenth(out)
                options += " --update"
                label = "--update, %d missing, %s" % (missing, label)
            else:
                shutil.rmtree(out, ignore_errors=True)
            frames, total_seconds = run_in_terminal(cli, options, tree, out, root, args.columns)
            report(label, frames, total_seconds)
    finally:
        shutil.rmtree(root)


if __name__ == "__main__":
    main()
