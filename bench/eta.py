#!/usr/bin/python3
"""How close tilemint-cli's time left comes to the truth, on real photos.

Runs tilemint-cli in a pseudo-terminal (util-linux script, with the timing
of every write logged) over a tree of copies (hard links) of the bench
photos, reads each drawn progress line back with the moment it was drawn,
and prints, for a few
points of the run (10%, 25%, 50% of the files), the ETA the line showed
beside the time the run really took from there; and what an estimate from
files alone (elapsed / done * left) would have said at the same moment.

Usage: bench/eta.py [--cli PATH] [--photos DIR] [--copies 15] [--jobs 1,4,0]
       [--columns 100]
--jobs 0 is the tool's default job count. The photos are bench/run.py's
corpus (~/.cache/tilemint-bench/photos). Linux.
"""

import argparse
import os
import re
import shutil
import subprocess
import tempfile

POINTS = (10, 25, 50)
LINE = re.compile(rb"\s(\d+)%\s+(\d+)/(\d+)\s+[\d.]+ files/s(?:\s+ETA ((?:\d+:)?\d+:\d\d))?")


def seconds_of(eta):
    value = 0
    for part in eta.split(b":"):
        value = value * 60 + int(part)
    return value


def make_tree(photos, copies, root):
    tree = os.path.join(root, "in")
    for copy in range(copies):
        folder = os.path.join(tree, "copy-%02d" % copy)
        os.makedirs(folder)
        for name in sorted(os.listdir(photos)):
            if name.lower().endswith(".jpg"):
                # Hard links where the file system allows: many copies, no room.
                source, dest = os.path.join(photos, name), os.path.join(folder, name)
                try:
                    os.link(source, dest)
                except OSError:
                    shutil.copyfile(source, dest)
    return tree


def run_in_terminal(cli, jobs, tree, root, columns):
    """The frames the run drew: (seconds since start, bytes of the line)."""
    transcript = os.path.join(root, "transcript")
    timing = os.path.join(root, "timing")
    out = os.path.join(root, "out")
    shutil.rmtree(out, ignore_errors=True)
    job_option = "" if jobs == 0 else "--jobs %d " % jobs
    command = "stty cols %d rows 24; exec %s %s%s %s" % (columns, cli, job_option, tree, out)
    subprocess.run(["script", "-q", "-e", "-T", timing, "-O", transcript, "-c", command],
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
    data = open(transcript, "rb").read()
    data = data[data.index(b"\n") + 1:]  # script's own first line
    frames = []
    at, offset = 0.0, 0
    for line in open(timing):
        delay, size = line.split()
        at += float(delay)
        chunk = data[offset:offset + int(size)]
        offset += int(size)
        for piece in re.split(rb"[\r\n]", chunk):
            if LINE.search(piece):
                frames.append((at, piece))
    return frames, at


def report(jobs, frames, total_seconds):
    print("--jobs %s: the run took %.1f s" % (jobs or "default", total_seconds))
    for point in POINTS:
        for at, piece in frames:
            match = LINE.search(piece)
            percent, done, total, eta = int(match[1]), int(match[2]), int(match[3]), match[4]
            if percent < point or eta is None:
                continue
            left = total_seconds - at
            by_files = at / done * (total - done)
            shown = seconds_of(eta)
            print("  at %d%% (%d/%d, %.1f s in): ETA %s = %d s, really %.1f s left (%+.0f%%); "
                  "from files alone %.1f s (%+.0f%%)" %
                  (percent, done, total, at, eta.decode(), shown, left, (shown - left) / left * 100,
                   by_files, (by_files - left) / left * 100))
            break


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default=os.path.join(os.path.dirname(__file__), "..", "build", "linux", "cli",
                                                      "tilemint-cli"))
    parser.add_argument("--photos", default=os.path.expanduser("~/.cache/tilemint-bench/photos"))
    parser.add_argument("--copies", type=int, default=15)
    parser.add_argument("--jobs", default="1,4,0")
    parser.add_argument("--columns", type=int, default=100)
    args = parser.parse_args()
    root = tempfile.mkdtemp(prefix="tilemint-eta-")
    try:
        tree = make_tree(args.photos, args.copies, root)
        for jobs in (int(j) for j in args.jobs.split(",")):
            frames, total_seconds = run_in_terminal(os.path.abspath(args.cli), jobs, tree, root, args.columns)
            report(jobs, frames, total_seconds)
    finally:
        shutil.rmtree(root)


if __name__ == "__main__":
    main()
