#!/usr/bin/python3
"""tilemint-cli.exe under Wine beside the GDI+ build it replaces and the Linux build.

One command runs every round side by side on a tree of copies of bench/run.py's
photos and prints the figures:

  GDI+ tilemint-cli.exe (--baseline, a build whose command line decodes and
  draws with GDI+, one at a time) at --jobs 1 and --jobs 8; the Windows build's
  tilemint-cli.exe (the portable imaging) at the same; the Linux build's
  tilemint-cli at the same, natively.

Each round is timed by hyperfine (one warm-up, the median of --runs); the
Windows programs run through tools/wine-run.sh in a prefix of their own, whose
wineserver stays up for the whole bench. Then the targets: --jobs 8 at least
4 times as fast as the GDI+ build's, one job within 1.5 times the Linux
build's.

Usage: bench/windows.py --baseline GDIPLUS_EXE [--exe PATH] [--cli PATH]
                        [--copies 4] [--runs 3]
Needs hyperfine and python3-pil (tools/setup-bench.sh), Wine (tools/setup-windows.sh).
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

import run

DEFAULT_EXE = os.path.join(run.HERE, "build", "windows", "cli", "tilemint-cli.exe")
WINE_RUN = os.path.join(run.HERE, "tools", "wine-run.sh")

MIN_OVER_GDIPLUS = 4.0
MAX_OVER_LINUX = 1.5


def seconds(command, out, runs):
    """The median of runs (after a warm-up) by hyperfine."""
    prepare = f"rm -rf {out} && mkdir -p {out}"
    with tempfile.NamedTemporaryFile(suffix=".json") as report:
        subprocess.run(["hyperfine", "--style", "none", "--warmup", "1", "--runs", str(runs), "--prepare", prepare,
                        "--export-json", report.name, command], check=True, stdout=subprocess.DEVNULL)
        return json.load(open(report.name))["results"][0]["median"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--baseline", required=True, help="a tilemint-cli.exe that decodes with GDI+")
    parser.add_argument("--exe", default=DEFAULT_EXE)
    parser.add_argument("--cli", default=run.DEFAULT_CLI)
    parser.add_argument("--copies", type=int, default=4, help="copies of each photo in the tree")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--cache", default=run.DEFAULT_CACHE)
    args = parser.parse_args()
    baseline, exe, cli = (run.built_cli(p) for p in (args.baseline, args.exe, args.cli))

    photos = run.build_photos(args.cache)
    facts = {p: run.describe(p) for p in photos}
    work = tempfile.mkdtemp(prefix="tilemint-bench-windows-")
    prefix = os.path.join(work, "wineprefix")
    try:
        tree = os.path.join(work, "photos")
        files = run.copy_tree(photos, args.copies * len(photos), tree)
        megapixels = sum(facts[photos[i % len(photos)]][0] * facts[photos[i % len(photos)]][1]
                         for i in range(len(files))) / 1e6
        out = os.path.join(work, "out")
        subprocess.run(["sh", WINE_RUN, "--prefix", prefix, "--start"], check=True)

        def wine(program, jobs):
            return (f"sh {WINE_RUN} --prefix {prefix} {program} --quiet --jobs {jobs} Z:{tree} Z:{out}"
                    " </dev/null >/dev/null 2>&1")

        rounds = [
            ("GDI+ tilemint-cli.exe --jobs 1", wine(baseline, 1)),
            ("GDI+ tilemint-cli.exe --jobs 8", wine(baseline, 8)),
            ("tilemint-cli.exe --jobs 1", wine(exe, 1)),
            ("tilemint-cli.exe --jobs 8", wine(exe, 8)),
            ("Linux tilemint-cli --jobs 1", f"{cli} --quiet --jobs 1 {tree} {out}"),
            ("Linux tilemint-cli --jobs 8", f"{cli} --quiet --jobs 8 {tree} {out}"),
        ]
        timings = {}
        for label, command in rounds:
            print(f"bench: {label} ...", file=sys.stderr, flush=True)
            timings[label] = seconds(command, out, args.runs)
    finally:
        subprocess.run(["sh", WINE_RUN, "--prefix", prefix, "--stop"])
        shutil.rmtree(work)

    report(timings, len(files), len(photos), megapixels, args)


def report(timings, files, distinct, megapixels, args):
    print(f"{distinct} photos x {args.copies} copies ({files} files, {megapixels:.0f} MP); medians of {args.runs} runs;"
          " 'x new' is each round's time over tilemint-cli.exe's at the same --jobs")
    print()
    print(f"{'':34} {'seconds':>8} {'ms/MP':>7} {'files/s':>8} {'x new':>7}")
    for label, time in timings.items():
        jobs = label.split()[-1]
        new = timings[f"tilemint-cli.exe --jobs {jobs}"]
        print(f"{label:34} {time:8.2f} {1000 * time / megapixels:7.2f} {files / time:8.1f} {time / new:7.2f}")
    print()
    over_gdiplus = timings["GDI+ tilemint-cli.exe --jobs 8"] / timings["tilemint-cli.exe --jobs 8"]
    over_linux = timings["tilemint-cli.exe --jobs 1"] / timings["Linux tilemint-cli --jobs 1"]
    targets = [
        (over_gdiplus >= MIN_OVER_GDIPLUS,
         f"--jobs 8: {over_gdiplus:.1f}x as fast as the GDI+ build's (at least {MIN_OVER_GDIPLUS:g})"),
        (over_linux <= MAX_OVER_LINUX,
         f"one job: {over_linux:.2f}x the Linux build's time (at most {MAX_OVER_LINUX:g})"),
    ]
    print("Targets")
    for met, text in targets:
        print(f"  {'met   ' if met else 'MISSED'} {text}")


if __name__ == "__main__":
    main()
