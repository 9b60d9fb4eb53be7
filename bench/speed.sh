#!/bin/sh
# How fast tilemint-cli turns a tree of photos into icons, beside peers doing
# comparable work: ImageMagick (convert ... -define icon:auto-resize, one
# process per file) and Pillow (Image.save with six sizes, one process). Each
# runs once on one core and once on all of them; the ratios are ours / peer.
# The work is comparable, not equal: the peers write six images per icon
# (Pillow as PNG, keeping the aspect ratio), tilemint-cli sixteen, with the
# 8- and 4-bit palettes.
#
#   sh bench/speed.sh [COPIES]     COPIES times samples/ (default 20: 100 files)
#
# TILEMINT_CLI names the program (default build/linux/app/tilemint-cli).
# Timing by hyperfine when installed (apt-get install hyperfine), else by the
# clock around one run. Linux only.
set -eu

cd "$(dirname "$0")/.."
copies=${1:-20}
cli=${TILEMINT_CLI:-build/linux/app/tilemint-cli}
cores=$(nproc)

if [ ! -x "$cli" ]; then
    echo "speed.sh: no $cli; build it first (cmake --preset linux && cmake --build build/linux)" >&2
    exit 1
fi

# Debian's own binary name first: it is what convert ends up running.
magick=""
for candidate in convert-im6.q16 magick convert; do
    if command -v "$candidate" >/dev/null 2>&1; then magick=$(command -v "$candidate"); break; fi
done
python=""
for candidate in python3 /usr/bin/python3; do
    if "$candidate" -c 'import PIL' >/dev/null 2>&1; then python=$candidate; break; fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -p "$work/tree"
i=1
while [ "$i" -le "$copies" ]; do
    cp -r samples "$work/tree/copy$i"
    i=$((i + 1))
done
find "$work/tree" -iname '*.jpg' | sort >"$work/files"
files=$(wc -l <"$work/files")

cat >"$work/magick.sh" <<'EOF'
# One icon per picture: magick, output folder, pictures...
magick=$1; out=$2; shift 2
n=0
for f in "$@"; do n=$((n + 1)); "$magick" "$f" -define icon:auto-resize=256,64,48,32,24,16 "$out/$$-$n.ico"; done
EOF
cat >"$work/pillow.py" <<'EOF'
import multiprocessing, sys
from PIL import Image
SIZES = [(s, s) for s in (256, 64, 48, 32, 24, 16)]
def convert(job):
    source, out = job
    with Image.open(source) as picture:
        picture.save(out, sizes=SIZES)
if __name__ == "__main__":
    processes, out, listing = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    sources = [line.strip() for line in open(listing) if line.strip()]
    jobs = [(source, "%s/%d.ico" % (out, n)) for n, source in enumerate(sources)]
    if processes == 1:
        for job in jobs: convert(job)
    else:
        with multiprocessing.Pool(processes) as pool: pool.map(convert, jobs)
EOF

# Seconds of one command line, which is run with a fresh output folder $out.
measure() {
    prepare="rm -rf $work/out && mkdir -p $work/out"
    if command -v hyperfine >/dev/null 2>&1; then
        hyperfine --style none --warmup 1 --runs 3 --prepare "$prepare" --export-json "$work/timing.json" "$1" >/dev/null
        "${python:-python3}" -c 'import json,sys; print("%.3f" % json.load(open(sys.argv[1]))["results"][0]["mean"])' "$work/timing.json"
    else
        sh -c "$prepare"
        start=$(date +%s%N)
        sh -c "$1" >/dev/null
        end=$(date +%s%N)
        echo "$start $end" | awk '{ printf "%.3f\n", ($2 - $1) / 1e9 }'
    fi
}

out="$work/out"
ours1=$(measure "$cli --quiet --jobs 1 $work/tree $out")
oursN=$(measure "$cli --quiet --jobs $cores $work/tree $out")

echo "$files files ($copies copies of samples/), $cores cores; seconds, ms per file, ours / peer"
printf '%-40s %8s %8s %8s\n' tool seconds ms/file ratio
row() {  # label seconds ours-seconds
    awk -v label="$1" -v s="$2" -v ours="$3" -v n="$files" \
        'BEGIN { printf "%-40s %8.2f %8.1f %8.2f\n", label, s, 1000 * s / n, ours / s }'
}
row "tilemint-cli --jobs 1" "$ours1" "$ours1"
row "tilemint-cli --jobs $cores" "$oursN" "$oursN"

# A peer's two rows: label, its program (empty when missing), how to get it,
# the command on one core, the command on all of them.
peer() {
    if [ -z "$2" ]; then
        echo "(no $1: apt-get install $3)"
        return
    fi
    row "$1, one at a time" "$(measure "$4")" "$ours1"
    row "$1, $cores at a time" "$(measure "$5")" "$oursN"
}
# One thread per ImageMagick process, so that one job means one core.
peer ImageMagick "$magick" imagemagick \
    "MAGICK_THREAD_LIMIT=1 sh $work/magick.sh $magick $out \$(cat $work/files)" \
    "xargs -P $cores -n 4 env MAGICK_THREAD_LIMIT=1 sh $work/magick.sh $magick $out <$work/files"
peer Pillow "$python" python3-pil \
    "$python $work/pillow.py 1 $out $work/files" \
    "$python $work/pillow.py $cores $out $work/files"
