#!/usr/bin/python3
"""Speed of tilemint-cli beside its peers, on a corpus of real photos.

One command runs every round side by side and prints the figures:

  photos, one job:  tilemint-cli --jobs 1; djpeg at the DCT scale the tool
                    decodes each file at; vipsthumbnail (one 256 px image);
                    ImageMagick, plain and with -define jpeg:size; Pillow's
                    ICO save, plain and after draft()
  photos, all cores: tilemint-cli with its default job count
  small files:      many 640x480 pictures, tilemint-cli and vipsthumbnail on
                    all cores

The corpus is built once into a cache: Debian's wallpaper packages are
fetched with apt-get download and every JPEG of at least 8 megapixels in
them is taken; the trees are copies of those. For each round the table gives
the median seconds, ms per megapixel, files per second, peak memory (the
largest single process) and the time against tilemint-cli's per megapixel;
then the DCT scale of each photo, the memory bound, and each target met or
missed.

Usage: bench/run.py [--cli PATH] [--copies 15] [--small-files 2000] [--runs 3]
Needs hyperfine, libjpeg-turbo-progs, libvips-tools, imagemagick,
python3-pil and python3-numpy (tools/setup-bench.sh installs them). Linux.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

PACKAGES = ("ukui-wallpapers", "mate-backgrounds")
MIN_PHOTO_PIXELS = 8_000_000
SMALL_SIZE = (640, 480)
ICON_SIDES = "256,64,48,32,24,16"

# The decoder's rule (platform/imaging_libjpeg/decode_plan.cpp, ChooseShrink): the
# coarsest of 1/8, 1/4, 1/2 that keeps the smaller side at 512 pixels.
DCT_SHRINKS = (8, 4, 2)
MIN_DECODED_SIDE = 512

# The targets, as ratios of one bench run.
MAX_OVER_DJPEG = 1.15
MIN_OVER_PILLOW_DRAFT = 1.5
MIN_OVER_VIPS = 1.15
MIN_SMALL_OVER_VIPS = 1.3
MIN_PER_CORE = 0.85
MEMORY_SLACK_MB = 16


HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_CLI = os.path.join(HERE, "build", "linux", "cli", "tilemint-cli")
DEFAULT_CACHE = os.path.join(os.path.expanduser("~"), ".cache", "tilemint-bench")


def built_cli(path):
    """The tilemint-cli to time, as an absolute path; the bench ends where there is none."""
    cli = os.path.abspath(path)
    if not os.access(cli, os.X_OK):
        sys.exit(f"bench: no {cli}; build it first (cmake --preset linux && cmake --build --preset linux)")
    return cli


def dct_shrink(width, height):
    for shrink in DCT_SHRINKS:
        if min(width, height) // shrink >= MIN_DECODED_SIDE:
            return shrink
    return 1


def describe(path):
    """Size, progressive flag, and the decoder's own need in bytes: the
    coefficients of every component that a progressive file is decoded from."""
    with Image.open(path) as picture:
        width, height = picture.size
        progressive = bool(picture.info.get("progressive") or picture.info.get("progression"))
        layers = getattr(picture, "layer", [])
    coefficients = 0
    if progressive and layers:
        h_max = max(h for _, h, _, _ in layers)
        v_max = max(v for _, _, v, _ in layers)
        for _, h, v, _ in layers:
            blocks_across = -(-width // (8 * h_max)) * h
            blocks_down = -(-height // (8 * v_max)) * v
            coefficients += blocks_across * blocks_down * 64 * 2
    return width, height, progressive, coefficients


def build_photos(cache):
    """The photos of the wallpaper packages, fetched and unpacked once."""
    photos = os.path.join(cache, "photos")
    if os.path.isdir(photos) and os.listdir(photos):
        return sorted(os.path.join(photos, n) for n in os.listdir(photos))
    debs = os.path.join(cache, "debs")
    os.makedirs(debs, exist_ok=True)
    subprocess.run(["apt-get", "download", *PACKAGES], cwd=debs, check=True, stdout=subprocess.DEVNULL)
    unpacked = os.path.join(cache, "unpacked")
    for deb in os.listdir(debs):
        subprocess.run(["dpkg-deb", "-x", os.path.join(debs, deb), unpacked], check=True)
    os.makedirs(photos, exist_ok=True)
    for folder, _, names in os.walk(unpacked):
        for name in names:
            path = os.path.join(folder, name)
            if not name.lower().endswith(".jpg"):
                continue
            width, height, _, _ = describe(path)
            if width * height >= MIN_PHOTO_PIXELS:
                shutil.copy(path, os.path.join(photos, name))
    shutil.rmtree(unpacked)
    return sorted(os.path.join(photos, n) for n in os.listdir(photos))


def build_small(cache, photos):
    """One 640x480 picture made from each photo (centre crop), once."""
    small = os.path.join(cache, "small")
    if os.path.isdir(small) and os.listdir(small):
        return sorted(os.path.join(small, n) for n in os.listdir(small))
    os.makedirs(small)
    for photo in photos:
        with Image.open(photo) as picture:
            picture = picture.convert("RGB")
            scale = max(SMALL_SIZE[0] / picture.width, SMALL_SIZE[1] / picture.height)
            size = (round(picture.width * scale), round(picture.height * scale))
            picture = picture.resize(size, Image.LANCZOS)
            left, top = (size[0] - SMALL_SIZE[0]) // 2, (size[1] - SMALL_SIZE[1]) // 2
            picture = picture.crop((left, top, left + SMALL_SIZE[0], top + SMALL_SIZE[1]))
            picture.save(os.path.join(small, os.path.basename(photo)), quality=90)
    return sorted(os.path.join(small, n) for n in os.listdir(small))


def copy_tree(sources, count, root):
    """count files in folders of 100, each a copy of the next source."""
    files = []
    for n in range(count):
        source = sources[n % len(sources)]
        folder = os.path.join(root, f"f{n // 100:03d}")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, f"{n:05d}-{os.path.basename(source)}")
        shutil.copy(source, path)
        files.append(path)
    return files


def write_list(files, path):
    with open(path, "w") as listing:
        listing.write("".join(f + "\n" for f in files))
    return path


def timed(command, out, runs):
    """Median seconds over runs (after a warm-up) by hyperfine, and the peak
    memory of one more run in MB by GNU time."""
    prepare = f"rm -rf {out} && mkdir -p {out}"
    with tempfile.NamedTemporaryFile(suffix=".json") as report:
        subprocess.run(["hyperfine", "--style", "none", "--warmup", "1", "--runs", str(runs), "--prepare", prepare,
                        "--export-json", report.name, command], check=True, stdout=subprocess.DEVNULL)
        seconds = json.load(open(report.name))["results"][0]["median"]
    subprocess.run(prepare, shell=True, check=True)
    timing = subprocess.run(["/usr/bin/time", "-f", "%M", "sh", "-c", command], check=True, text=True,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    peak = int(timing.stderr.strip().splitlines()[-1]) / 1024
    return seconds, peak


class Round:
    def __init__(self, label, files, megapixels, seconds, peak):
        self.label, self.files, self.megapixels = label, files, megapixels
        self.seconds, self.peak = seconds, peak

    @property
    def ms_per_mp(self):
        return 1000 * self.seconds / self.megapixels

    @property
    def files_per_second(self):
        return self.files / self.seconds


def peer_scripts(work):
    """Per-file loops for the peers that take one file per process."""
    djpeg = os.path.join(work, "djpeg.sh")
    with open(djpeg, "w") as script:
        script.write('while read -r scale file; do djpeg -scale "1/$scale" -outfile /dev/null "$file"; done <"$1"\n')
    magick = os.path.join(work, "magick.sh")
    with open(magick, "w") as script:
        script.write('# magick, output folder, extra options, list\n'
                     'n=0; while read -r file; do n=$((n + 1));'
                     ' "$1" $3 "$file" -define icon:auto-resize=' + ICON_SIDES + ' "$2/$n.ico"; done <"$4"\n')
    pillow = os.path.join(work, "pillow.py")
    with open(pillow, "w") as script:
        script.write(
            "import sys\nfrom PIL import Image\n"
            "SIZES = [(s, s) for s in (" + ICON_SIDES + ")]\n"
            "draft, out, listing = sys.argv[1] == 'draft', sys.argv[2], sys.argv[3]\n"
            "for n, source in enumerate(line.strip() for line in open(listing)):\n"
            "    with Image.open(source) as picture:\n"
            "        if draft: picture.draft('RGB', (" + str(MIN_DECODED_SIDE) + ", " + str(MIN_DECODED_SIDE) + "))\n"
            "        picture.save('%s/%d.ico' % (out, n), sizes=SIZES)\n")
    return djpeg, magick, pillow


def magick_program():
    for candidate in ("convert-im6.q16", "magick", "convert"):
        found = shutil.which(candidate)
        if found:
            return found
    sys.exit("bench: no ImageMagick (apt-get install imagemagick)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", default=DEFAULT_CLI)
    parser.add_argument("--copies", type=int, default=15, help="copies of each photo in the photo tree")
    parser.add_argument("--slow-copies", type=int, default=1, help="copies for ImageMagick and Pillow's full decode")
    parser.add_argument("--small-files", type=int, default=2000)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--cache", default=DEFAULT_CACHE)
    args = parser.parse_args()
    cli = built_cli(args.cli)
    cores = len(os.sched_getaffinity(0))
    magick = magick_program()

    photos = build_photos(args.cache)
    small = build_small(args.cache, photos)
    facts = {p: describe(p) for p in photos}
    work = tempfile.mkdtemp(prefix="tilemint-bench-")
    try:
        djpeg, magick_sh, pillow = peer_scripts(work)
        tree = os.path.join(work, "photos")
        files = copy_tree(photos, args.copies * len(photos), tree)
        slow = files[: args.slow_copies * len(photos)]
        small_tree = os.path.join(work, "small")
        small_files = copy_tree(small, args.small_files, small_tree)

        def megapixels(chosen):
            return sum(facts[photos[i % len(photos)]][0] * facts[photos[i % len(photos)]][1]
                       for i in range(len(chosen))) / 1e6

        listing = write_list(files, os.path.join(work, "files"))
        slow_listing = write_list(slow, os.path.join(work, "slow"))
        scaled = os.path.join(work, "scaled")
        with open(scaled, "w") as out:
            for i, path in enumerate(files):
                width, height, _, _ = facts[photos[i % len(photos)]]
                out.write(f"{dct_shrink(width, height)} {path}\n")
        slow_tree = os.path.join(work, "slow-tree")
        os.makedirs(slow_tree)
        for path in slow:
            os.symlink(path, os.path.join(slow_tree, os.path.basename(path)))

        out = os.path.join(work, "out")
        mp, slow_mp = megapixels(files), megapixels(slow)
        small_mp = len(small_files) * SMALL_SIZE[0] * SMALL_SIZE[1] / 1e6
        one = "VIPS_CONCURRENCY=1 MAGICK_THREAD_LIMIT=1 "
        photo_rounds = [
            ("tilemint-cli --jobs 1", len(files), mp, f"{cli} --quiet --jobs 1 {tree} {out}"),
            ("djpeg at the tool's scale", len(files), mp, f"sh {djpeg} {scaled}"),
            ("vipsthumbnail --size 256", len(files), mp, f"{one}xargs vipsthumbnail --size 256 -o {out}/%s.jpg <{listing}"),
            ("Pillow ICO save after draft()", len(files), mp, f"/usr/bin/python3 {pillow} draft {out} {listing}"),
            ("ImageMagick -define jpeg:size", len(slow), slow_mp,
             f"{one}sh {magick_sh} {magick} {out} '-define jpeg:size={MIN_DECODED_SIDE}x{MIN_DECODED_SIDE}' {slow_listing}"),
            ("ImageMagick, full decode", len(slow), slow_mp, f"{one}sh {magick_sh} {magick} {out} '' {slow_listing}"),
            ("Pillow ICO save, full decode", len(slow), slow_mp, f"/usr/bin/python3 {pillow} plain {out} {slow_listing}"),
            (f"tilemint-cli, {cores} jobs", len(files), mp, f"{cli} --quiet {tree} {out}"),
        ]
        small_list = write_list(small_files, os.path.join(work, "small-files"))
        small_rounds = [
            (f"tilemint-cli, {cores} jobs", len(small_files), small_mp, f"{cli} --quiet {small_tree} {out}"),
            (f"vipsthumbnail, {cores} processes", len(small_files), small_mp,
             f"{one}xargs -P {cores} -n 50 vipsthumbnail --size 256 -o {out}/%s.jpg <{small_list}"),
        ]
        rounds = {}
        for title, chosen in (("photos", photo_rounds), ("small", small_rounds)):
            for label, count, pixels, command in chosen:
                print(f"bench: {title}: {label} ...", file=sys.stderr, flush=True)
                rounds[(title, label)] = Round(label, count, pixels, *timed(command, out, args.runs))
    finally:
        shutil.rmtree(work)

    report(rounds, photos, facts, len(photos), args, cores, len(small_files))


def print_table(title, rows, reference):
    print(title)
    print(f"{'':34} {'files':>6} {'MP':>7} {'seconds':>8} {'ms/MP':>7} {'files/s':>8} {'peak MB':>8} {'x ours':>7}")
    for r in rows:
        print(f"{r.label:34} {r.files:6d} {r.megapixels:7.0f} {r.seconds:8.2f} {r.ms_per_mp:7.2f} "
              f"{r.files_per_second:8.1f} {r.peak:8.1f} {r.ms_per_mp / reference.ms_per_mp:7.2f}")
    print()


def report(rounds, photos, facts, distinct, args, cores, small_count):
    photo_rows = [r for (title, _), r in rounds.items() if title == "photos"]
    small_rows = [r for (title, _), r in rounds.items() if title == "small"]
    ours = photo_rows[0]
    ours_all = photo_rows[-1]
    print(f"{distinct} photos x {args.copies} copies; {small_count} files of {SMALL_SIZE[0]}x{SMALL_SIZE[1]}; "
          f"{cores} CPUs; medians of {args.runs} runs; 'x ours' is the time per megapixel against tilemint-cli's")
    print()
    print_table("Photos, one job (tilemint-cli with all cores last)", photo_rows, ours)
    print_table("Small files, all cores", small_rows, small_rows[0])

    print("DCT scale per photo (the decoder's rule) and the memory bound of one job")
    print(f"{'photo':34} {'size':>11} {'kind':>11} {'scale':>5} {'decoded':>11} {'pixels MB':>9} {'coeffs MB':>9}")
    bound = 0.0
    for path in photos:
        width, height, progressive, coefficients = facts[path]
        shrink = dct_shrink(width, height)
        w, h = -(-width // shrink), -(-height // shrink)
        pixels = w * h * 4 / 2**20
        need = pixels + coefficients / 2**20
        bound = max(bound, need + MEMORY_SLACK_MB)
        print(f"{os.path.basename(path):34} {f'{width}x{height}':>11} "
              f"{'progressive' if progressive else 'baseline':>11} {f'1/{shrink}':>5} {f'{w}x{h}':>11} "
              f"{pixels:9.1f} {coefficients / 2**20:9.1f}")
    print()

    def verdict(ok):
        return "met   " if ok else "MISSED"

    by = {r.label: r for r in photo_rows}
    djpeg = by["djpeg at the tool's scale"].ms_per_mp
    draft = by["Pillow ICO save after draft()"].ms_per_mp
    vips = by["vipsthumbnail --size 256"].ms_per_mp
    small_ratio = small_rows[0].files_per_second / small_rows[1].files_per_second
    per_core = ours.seconds / ours_all.seconds / cores
    print("Targets")
    lines = [
        (ours.ms_per_mp / djpeg <= MAX_OVER_DJPEG, f"one job: {ours.ms_per_mp / djpeg:.2f}x djpeg's time (at most {MAX_OVER_DJPEG})"),
        (draft / ours.ms_per_mp >= MIN_OVER_PILLOW_DRAFT,
         f"one job: {draft / ours.ms_per_mp:.2f}x as fast as Pillow with draft() (at least {MIN_OVER_PILLOW_DRAFT})"),
        (vips / ours.ms_per_mp >= MIN_OVER_VIPS,
         f"one job: {vips / ours.ms_per_mp:.2f}x as fast as vipsthumbnail (at least {MIN_OVER_VIPS})"),
        (small_ratio >= MIN_SMALL_OVER_VIPS,
         f"small files: {small_ratio:.2f}x vipsthumbnail's files per second (at least {MIN_SMALL_OVER_VIPS})"),
        (per_core >= MIN_PER_CORE,
         f"all cores: {ours.seconds / ours_all.seconds:.1f}x one job on {cores} CPUs, {per_core:.2f} per core "
         f"(at least {MIN_PER_CORE})"),
        (ours.peak <= bound, f"memory: one job peaks at {ours.peak:.0f} MB (bound {bound:.0f} MB: the largest "
                             f"decode and its coefficients + {MEMORY_SLACK_MB} MB)"),
    ]
    for ok, text in lines:
        print(f"  {verdict(ok)} {text}")


if __name__ == "__main__":
    main()
