#!/bin/sh
# Peak memory (the maximum resident set size GNU time reports) of
# tilemint-cli on hostile files, beside a normal batch, with one job and with
# every core:
#   progressive  four copies of a progressive, arithmetic-coded 4:4:4 JPEG of
#                14142 x 14142 pixels, a few hundred bytes (cjpeg makes it
#                from a sparse black PPM; that takes 1.2 GB for a few seconds)
#   large        eight progressive 4:2:0 JPEG files of 12000 x 8000 pixels,
#                each needing about 300 MB to decode: the memory budget
#                (2 GiB) decides how many decode at once
#   padded       a photo padded with zeros behind its end to 900 MB, and one
#                to 1.1 GB (sparse files)
#   normal       samples/ 20 times over: 100 photos
#
#   sh bench/memory.sh        TILEMINT_CLI names the program
#                             (default build/linux/cli/tilemint-cli)
# Needs cjpeg (libjpeg-turbo-progs) and GNU time (time). Linux only.
set -eu

cd "$(dirname "$0")/.."
cli=${TILEMINT_CLI:-build/linux/cli/tilemint-cli}
cores=$(nproc)
for tool in cjpeg /usr/bin/time; do
    command -v "$tool" >/dev/null 2>&1 || { echo "memory.sh: needs $tool (apt-get install libjpeg-turbo-progs time)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

mkdir -p "$work/progressive" "$work/large" "$work/padded" "$work/normal"
printf 'P6\n14142 14142\n255\n' >"$work/black.ppm"
truncate -s $((19 + 14142 * 14142 * 3)) "$work/black.ppm"
cjpeg -progressive -arithmetic -sample 1x1,1x1,1x1 "$work/black.ppm" >"$work/progressive/p1.jpg"
rm "$work/black.ppm"
for i in 2 3 4; do cp "$work/progressive/p1.jpg" "$work/progressive/p$i.jpg"; done
printf 'P6\n12000 8000\n255\n' >"$work/black.ppm"
truncate -s $((18 + 12000 * 8000 * 3)) "$work/black.ppm"
cjpeg -progressive "$work/black.ppm" >"$work/large/l1.jpg"
rm "$work/black.ppm"
for i in 2 3 4 5 6 7 8; do cp "$work/large/l1.jpg" "$work/large/l$i.jpg"; done
for size in 900M 1100M; do
    cp samples/Storm.jpg "$work/padded/padded-$size.jpg"
    truncate -s "$size" "$work/padded/padded-$size.jpg"
done
i=1
while [ "$i" -le 20 ]; do
    mkdir -p "$work/normal/$i"
    cp -r samples/* "$work/normal/$i/"
    i=$((i + 1))
done

echo "tree         jobs  peak RSS   exit  seconds"
for tree in progressive large padded normal; do
    for jobs in 1 "$cores"; do
        rm -rf "$work/out"
        status=0
        /usr/bin/time -f '%M %e' -o "$work/time" "$cli" --quiet --jobs "$jobs" "$work/$tree" "$work/out" \
            2>"$work/errors" || status=$?
        # GNU time puts a line about a failing exit first.
        set -- $(tail -n 1 "$work/time")
        printf '%-12s %4s  %6s MB  %4s  %7s\n' "$tree" "$jobs" $(($1 / 1024)) "$status" "$2"
    done
done
