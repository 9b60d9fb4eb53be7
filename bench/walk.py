#!/usr/bin/python3
"""What a share's walk asks the file system, beside find and fd.

Two rounds over trees of empty-content pictures made at run time (dry runs:
the walk and the plan, no decode):

  calls:    on the local disk, strace -f -c counts the stat-family calls
            (stat, lstat, fstat, newfstatat, statx) and the folder reads
            (getdents64) of tilemint-cli --dry-run for shard 1/1 and 1/100,
            of a --files-from list's shard 1/100, of find -iname '*.jpg' and
            of fd; per picture, and shard 1/100's against its target (the
            pictures it takes plus a few calls a folder).
  latency:  the same tree served by bench/slow_fs (a FUSE passthrough built
            here that waits DELAY_US in every metadata call and lets the
            kernel cache nothing), timed: find -iname, fd, tilemint-cli's
            plan for shard 1/1 and 1/16 (walk and list), and the floor a
            share's walk has when it must know its own files' sizes: find's
            time plus one stat of each of the share's pictures, made there.

Usage: bench/walk.py [--cli PATH] [--pictures 65000] [--folders 400]
                     [--latency-pictures 20000] [--latency-folders 200]
                     [--delay-us 1000] [--runs 3] [--round calls|latency|both]
Needs strace, fd-find, fuse3 and libfuse3-dev (tools/setup-bench.sh), and
/dev/fuse with the right to mount (root in a container). Linux.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_CLI = os.path.join(HERE, "build", "linux", "cli", "tilemint-cli")
SLOW_FS_SOURCE = os.path.join(HERE, "bench", "slow_fs.c")

# The targets (the walk's promise): shard 1/100 asks about its own pictures
# and a few things a folder; on a slow file system shard 1/16's walk is
# within 1.2x of its floor.
FEW_A_FOLDER = 3
MAX_OVER_OWN_PICTURES = 0.05
MAX_OVER_FLOOR = 1.2

# The FNV-1a hash the shards split by (cli/selection.cpp).
FNV_OFFSET = 14695981039346656037
FNV_PRIME = 1099511628211


def share_of(relative_path, count):
    value = FNV_OFFSET
    for byte in relative_path.encode("utf-8"):
        value = ((value ^ byte) * FNV_PRIME) % (1 << 64)
    return value % count + 1


def make_tree(root, pictures, folders):
    """pictures .jpg files spread over folders folders two levels deep,
    with a text file and a .jpeg (no picture) in each; the relative paths."""
    paths = []
    for number in range(pictures):
        folder = number % folders
        relative = "d%02d/f%04d/p%06d.jpg" % (folder % 20, folder, number)
        paths.append(relative)
    for folder in range(folders):
        path = os.path.join(root, "d%02d/f%04d" % (folder % 20, folder))
        os.makedirs(path, exist_ok=True)
        for other in ("notes.txt", "scan.jpeg"):
            with open(os.path.join(path, other), "wb") as file:
                file.write(b"x")
    for number, relative in enumerate(paths):
        with open(os.path.join(root, relative), "wb") as file:
            file.write(b"x" * (number % 97))
    return paths


def write_list(paths, where):
    with open(where, "wb") as file:
        for relative in paths:
            file.write(("./" + relative).encode("utf-8") + b"\0")


def fd_command():
    return shutil.which("fdfind") or shutil.which("fd")


def counted_calls(command):
    """Stat-family calls and getdents64 calls of command, children too."""
    result = subprocess.run(["strace", "-f", "-c", "-e", "trace=%%stat,getdents64"] + command,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    stats = 0
    reads = 0
    for line in result.stderr.splitlines():
        fields = line.split()
        if len(fields) < 5 or not re.match(r"^[0-9.]+$", fields[0]):
            continue
        name = fields[-1]
        calls = int(fields[3])
        if name == "getdents64":
            reads += calls
        elif name != "total":
            stats += calls
    return stats, reads


def cli_plan(cli, tree, out, shard, listing=None):
    command = [cli, "--dry-run", "--quiet", "--shard", shard]
    if listing:
        command += ["--files-from", listing, "--null"]
    return command + [tree, out]


def stat_own(tree, paths, shard, count):
    for relative in paths:
        if share_of(relative, count) == shard:
            os.stat(os.path.join(tree, relative))


def elapsed(action):
    start = time.perf_counter()
    action()
    return time.perf_counter() - start


def run_quietly(command):
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)


def calls_round(args, work):
    tree = os.path.join(work, "calls")
    out = os.path.join(work, "out")
    paths = make_tree(tree, args.pictures, args.folders)
    listing = os.path.join(work, "calls.list")
    write_list(paths, listing)
    own = sum(1 for relative in paths if share_of(relative, 100) == 1)
    folders = sum(1 for _ in os.walk(tree))
    rows = [
        ("find -iname '*.jpg'", ["find", tree, "-iname", "*.jpg"]),
        ("fd -uu -i -g '*.jpg'", [fd_command(), "-uu", "-i", "-g", "*.jpg", tree]),
        ("tilemint-cli shard 1/1", cli_plan(args.cli, tree, out, "1/1")),
        ("tilemint-cli shard 1/100", cli_plan(args.cli, tree, out, "1/100")),
        ("tilemint-cli --files-from 1/100", cli_plan(args.cli, tree, out, "1/100", listing)),
    ]
    print("calls: %d pictures in %d folders (shard 1/100 takes %d), local disk" % (args.pictures, folders, own))
    print("  %-34s %10s %12s %10s" % ("command", "stat calls", "a picture", "getdents"))
    found = {}
    for label, command in rows:
        stats, reads = counted_calls(command)
        found[label] = stats
        print("  %-34s %10d %12.3f %10d" % (label, stats, stats / args.pictures, reads))
    limit = own + MAX_OVER_OWN_PICTURES * own + FEW_A_FOLDER * folders
    for label in ("tilemint-cli shard 1/100", "tilemint-cli --files-from 1/100"):
        verdict = "met" if found[label] <= limit else "MISSED"
        print("  target %s: %d calls, at most %d (its %d pictures + 5%% + %d a folder): %s"
              % (label, found[label], limit, own, FEW_A_FOLDER, verdict))
    shutil.rmtree(tree)


def build_slow_fs(work):
    binary = os.path.join(work, "slow_fs")
    flags = subprocess.run(["pkg-config", "fuse3", "--cflags", "--libs"], capture_output=True, text=True,
                           check=True).stdout.split()
    subprocess.run(["cc", "-O2", "-o", binary, SLOW_FS_SOURCE] + flags, check=True)
    return binary


def mount_slow(binary, source, mountpoint, delay_us):
    os.makedirs(mountpoint, exist_ok=True)
    server = subprocess.Popen([binary, source, mountpoint, str(delay_us), "-f", "-o", "ro"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        if os.path.ismount(mountpoint):
            return server
        time.sleep(0.05)
    server.kill()
    sys.exit("walk.py: the FUSE mount did not come up (is /dev/fuse there?)")


def unmount_slow(server, mountpoint):
    subprocess.run(["fusermount3", "-u", mountpoint], check=False)
    try:
        server.wait(timeout=10)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()


def latency_round(args, work):
    source = os.path.join(work, "latency")
    out = os.path.join(work, "out")
    paths = make_tree(source, args.latency_pictures, args.latency_folders)
    mountpoint = os.path.join(work, "mnt")
    binary = build_slow_fs(work)
    server = mount_slow(binary, source, mountpoint, args.delay_us)
    try:
        listing = os.path.join(work, "latency.list")
        write_list(paths, listing)
        own = sum(1 for relative in paths if share_of(relative, 16) == 1)
        print("latency: %d pictures in %d folders (shard 1/16 takes %d), %d us a metadata call, no caching"
              % (args.latency_pictures, args.latency_folders, own, args.delay_us))
        commands = {
            "find": lambda: run_quietly(["find", mountpoint, "-iname", "*.jpg"]),
            "fd": lambda: run_quietly([fd_command(), "-uu", "-i", "-g", "*.jpg", mountpoint]),
            "own": lambda: stat_own(mountpoint, paths, 1, 16),
            "1/16": lambda: run_quietly(cli_plan(args.cli, mountpoint, out, "1/16")),
            "list": lambda: run_quietly(cli_plan(args.cli, mountpoint, out, "1/16", listing)),
        }
        # In turn, run after run, so that a drift of the machine's load
        # touches the floor and the walk alike.
        seconds = {name: [] for name in commands}
        for _ in range(args.runs):
            for name, action in commands.items():
                seconds[name].append(elapsed(action))
        median = {name: statistics.median(values) for name, values in seconds.items()}
        floor = median["find"] + median["own"]
        rows = [
            ("find -iname '*.jpg'", median["find"]),
            ("fd -uu -i -g '*.jpg'", median["fd"]),
            ("one stat of each of 1/16's pictures", median["own"]),
            ("floor of shard 1/16 (find + those stats)", floor),
            # A whole run's plan asks about every picture: once is enough.
            ("tilemint-cli shard 1/1 (one run)",
             elapsed(lambda: run_quietly(cli_plan(args.cli, mountpoint, out, "1/1")))),
            ("tilemint-cli shard 1/16", median["1/16"]),
            ("tilemint-cli --files-from 1/16", median["list"]),
        ]
        print("  %-42s %9s %9s" % ("command", "seconds", "x floor"))
        for label, value in rows:
            print("  %-42s %9.2f %9.2f" % (label, value, value / floor))
        walk = median["1/16"]
        verdict = "met" if walk <= MAX_OVER_FLOOR * floor else "MISSED"
        print("  target shard 1/16 within %.1fx of its floor: %.2fx: %s" % (MAX_OVER_FLOOR, walk / floor, verdict))
    finally:
        unmount_slow(server, mountpoint)
        shutil.rmtree(source)


def main():
    sys.stdout.reconfigure(line_buffering=True)
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", default=DEFAULT_CLI)
    parser.add_argument("--pictures", type=int, default=65000)
    parser.add_argument("--folders", type=int, default=400)
    parser.add_argument("--latency-pictures", type=int, default=20000)
    parser.add_argument("--latency-folders", type=int, default=200)
    parser.add_argument("--delay-us", type=int, default=1000)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--round", choices=("calls", "latency", "both"), default="both")
    args = parser.parse_args()
    for tool in ("strace", "find", "pkg-config", "fusermount3"):
        if shutil.which(tool) is None:
            sys.exit("walk.py: %s is missing (tools/setup-bench.sh)" % tool)
    if fd_command() is None:
        sys.exit("walk.py: fd is missing (fd-find; tools/setup-bench.sh)")
    work = tempfile.mkdtemp(prefix="tilemint-walk-")
    try:
        if args.round != "latency":
            calls_round(args, work)
        if args.round != "calls":
            latency_round(args, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
