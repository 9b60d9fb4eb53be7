#!/usr/bin/python3
"""Time and peak memory of --color-manage on photos with a hostile profile.

The profile (2 MiB, ICC v4, RGB) holds nothing but a D2B1 tag: a
multiProcessElement table of --stages curve-set stages that are all one
element, whose three curves are all one segmented curve of 65,535 formula
segments. Little CMS evaluates every segment for each of the 4096 points it
samples a curve at, for every stage, and keeps what it builds. Two copies of
a sample carry it; tilemint-cli --color-manage --jobs 2 --memory-budget 512M
converts them, under GNU time, for each program given (a timeout ends a run
that takes too long; its figures are then what it reached).

Usage: bench/hostile_profile.py [--cli PATH ...] [--stages 5] [--timeout 600]
Needs GNU time (time). Linux.
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile

import run

SEGMENTS = 65535
MAX_CHUNK = 65519  # an APP2 marker's data, less "ICC_PROFILE\0" and the chunk's number and count


def segmented_curve(segments):
    """curf: segments formula segments y = (a x + b)^g + c of equal width."""
    breaks = b"".join(struct.pack(">f", (i + 1) / segments) for i in range(segments - 1))
    # g 1, a -1, b 1, c 0: the opposite of each value.
    part = b"parf" + bytes(4) + struct.pack(">HH", 0, 0) + struct.pack(">4f", 1.0, -1.0, 1.0, 0.0)
    return b"curf" + bytes(4) + struct.pack(">HH", segments, 0) + breaks + part * segments


def curve_set(curve):
    """cvst: three channels, each pointing at the one curve behind the table."""
    table_end = 12 + 3 * 8
    return b"cvst" + bytes(4) + struct.pack(">HH", 3, 3) + struct.pack(">II", table_end, len(curve)) * 3 + curve


def multi_process_table(stages, element):
    """mpet: stages elements, all pointing at the one element behind the table."""
    table_end = 16 + stages * 8
    return (b"mpet" + bytes(4) + struct.pack(">HHI", 3, 3, stages) +
            struct.pack(">II", table_end, len(element)) * stages + element)


def hostile_profile(stages):
    tag = multi_process_table(stages, curve_set(segmented_curve(SEGMENTS)))
    tag_at = 128 + 4 + 12
    size = tag_at + len(tag)
    header = bytearray(128)
    struct.pack_into(">I", header, 0, size)
    struct.pack_into(">I", header, 8, 0x04300000)
    header[12:24] = b"scnrRGB XYZ "
    header[36:40] = b"acsp"
    struct.pack_into(">3i", header, 68, 0xF6D6, 0x10000, 0xD32D)  # D50
    return bytes(header) + struct.pack(">I", 1) + b"D2B1" + struct.pack(">II", tag_at, len(tag)) + tag


def embedded(jpeg, profile):
    """jpeg with profile in APP2 markers right behind its SOI."""
    chunks = [profile[i:i + MAX_CHUNK] for i in range(0, len(profile), MAX_CHUNK)]
    markers = b"".join(b"\xff\xe2" + struct.pack(">H", 2 + 14 + len(chunk)) + b"ICC_PROFILE\0" +
                       bytes([n + 1, len(chunks)]) + chunk for n, chunk in enumerate(chunks))
    return jpeg[:2] + markers + jpeg[2:]


def measured(cli, tree, out, timeout):
    """Seconds, peak MB, exit code and the first line on stderr of one run."""
    command = ["/usr/bin/time", "-f", "%e %M", cli, "--quiet", "--color-manage", "--jobs", "2",
               "--memory-budget", "512M", tree, out]
    try:
        result = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    lines = result.stderr.strip().splitlines()
    seconds, kilobytes = lines[-1].split()
    said = next((line for line in lines[:-1] if "colour profile" in line), "")
    return float(seconds), int(kilobytes) / 1024, result.returncode, said


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", action="append", help="a program to run (again for more); default the build's")
    parser.add_argument("--stages", type=int, default=5)
    parser.add_argument("--timeout", type=float, default=600)
    args = parser.parse_args()
    clis = [run.built_cli(path) for path in (args.cli or [run.DEFAULT_CLI])]

    work = tempfile.mkdtemp(prefix="tilemint-hostile-")
    try:
        profile = hostile_profile(args.stages)
        with open(os.path.join(run.HERE, "samples", "Storm.jpg"), "rb") as sample:
            photo = embedded(sample.read(), profile)
        tree = os.path.join(work, "in")
        os.makedirs(tree)
        for name in ("a.jpg", "b.jpg"):
            with open(os.path.join(tree, name), "wb") as copy:
                copy.write(photo)
        print(f"profile: {len(profile)} bytes, one D2B1 of {args.stages} stages sharing a curve of {SEGMENTS} segments")
        for cli in clis:
            print(f"bench: {cli} ...", file=sys.stderr, flush=True)
            figures = measured(cli, tree, os.path.join(work, "out"), args.timeout)
            if figures is None:
                print(f"{cli}: over {args.timeout:.0f} s, stopped")
                continue
            seconds, megabytes, code, said = figures
            print(f"{cli}: {seconds:.2f} s, peak {megabytes:.0f} MB, exit {code}; {said or 'nothing said'}")
            shutil.rmtree(os.path.join(work, "out"), ignore_errors=True)
    finally:
        shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
