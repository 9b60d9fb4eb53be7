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
# then the memory budget against many jobs, on hard links of one noisy
# progressive 4:4:4 JPEG of 3000 x 3000 pixels (26 MB, about 58 MB to decode):
#   noisy        60 links at --jobs 60 and 128, 128 links at --jobs 128, with
#                the default budget and with --memory-budget 256M: the peak
#                should stay within the budget and a few MB a job (the last
#                column: MB a job above the budget, for the jobs that run: one
#                a file at most)
#   cgroup       30 links at --jobs 30 in a memory cgroup of 700 MB made below
#                the script's own (cgroup v1 or v2, where the script may
#                write there): the budget follows the limit, or the kernel
#                kills the run (exit 137)
# and the budget at the job counts a machine and a task have, on the
# libraries of bench/mixed_library.py:
#   mixed        150 photos of 0.1 to 40 megapixels, a third progressive, at
#                --jobs 1, 4 and 15 and --memory-budget 256M, 512M and 1G:
#                the peak against the README's bound (the budget, or the
#                largest decode where it alone is larger, and 8 MiB a job)
#   tagged       30 photos of 2 megapixels with a profile of just under 4 MiB
#                at --jobs 15 --memory-budget 16M, without and with
#                --color-manage: each decode needs more than the budget and
#                runs alone
#
#   sh bench/memory.sh [hostile|mixed|all]   TILEMINT_CLI names the program
#                             (default build/linux/cli/tilemint-cli)
# Needs cjpeg (libjpeg-turbo-progs), GNU time (time) and python3. Linux only.
set -eu

cd "$(dirname "$0")/.."
cli=${TILEMINT_CLI:-build/linux/cli/tilemint-cli}
sections=${1:-all}
cores=$(nproc)
for tool in cjpeg /usr/bin/time; do
    command -v "$tool" >/dev/null 2>&1 || { echo "memory.sh: needs $tool (apt-get install libjpeg-turbo-progs time)" >&2; exit 1; }
done

work=$(mktemp -d)
group=
cleanup() {
    [ -z "$group" ] || rmdir "$group" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# links N NAME: a folder of N hard links of the noisy file.
links() {
    mkdir -p "$work/$2"
    i=1
    while [ "$i" -le "$1" ]; do
        ln "$work/noisy.jpg" "$work/$2/n$i.jpg"
        i=$((i + 1))
    done
}

# run TREE JOBS [BUDGET]: one run, in the cgroup ingroup names if any, its
# row of the table; BUDGET is MiB for --memory-budget, or "default" for
# none but the MB a job above the default budget.
ingroup=
colour=
run() {
    tree=$1 jobs=$2 budget=${3:-}
    set -- /usr/bin/time -f '%M %e' -o "$work/time" "$cli" --quiet $colour --jobs "$jobs"
    case $budget in
        "") ;;
        default) budget=2048 ;;
        *) set -- "$@" --memory-budget "${budget}M" ;;
    esac
    set -- "$@" "$work/$tree" "$work/out"
    # The shell moves itself into the group, then becomes the run.
    [ -z "$ingroup" ] || set -- sh -c 'echo $$ >"$1/cgroup.procs" && shift && exec "$@"' sh "$ingroup" "$@"
    rm -rf "$work/out"
    status=0
    "$@" 2>"$work/errors" || status=$?
    # GNU time puts a line about a failing exit first.
    set -- $(tail -n 1 "$work/time")
    icons=$(find "$work/out" -name '*.ico' 2>/dev/null | wc -l)
    # A job for each file at most: the run starts no more threads.
    files=$(find "$work/$tree" -name '*.jpg' | wc -l)
    above=-
    [ -z "$budget" ] || above=$(awk -v kb="$1" -v mib="$budget" -v jobs="$jobs" -v files="$files" \
        'BEGIN { printf "%.1f", (kb / 1024 - mib) / (jobs < files ? jobs : files) }')
    printf '%-12s %4s  %6s MB  %4s  %7s  %5s  %5s\n' "$tree" "$jobs" $(($1 / 1024)) "$status" "$2" "$icons" "$above"
}

# The hostile trees, the noisy links and the cgroup.
hostile() {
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
    { printf 'P6\n3000 3000\n255\n'; head -c $((3000 * 3000 * 3)) /dev/urandom; } >"$work/noise.ppm"
    cjpeg -quality 100 -sample 1x1 -progressive "$work/noise.ppm" >"$work/noisy.jpg"
    rm "$work/noise.ppm"
    links 60 noisy60
    links 128 noisy128
    links 30 noisy30

    for tree in progressive large padded normal; do
        for jobs in 1 "$cores"; do run "$tree" "$jobs"; done
    done
    for budget in default 256; do
        run noisy60 60 $budget
        run noisy60 128 $budget
        run noisy128 128 $budget
    done

    # A memory cgroup below the script's own: v1's memory hierarchy, or v2's
    # where the parent lets its children have the memory controller.
    limit=$((700 << 20))
    v1=$(awk -F: '$2 ~ /(^|,)memory(,|$)/ { print $3 }' /proc/self/cgroup)
    v2=$(awk -F: '$1 == "0" { print $3 }' /proc/self/cgroup)
    if [ -n "$v1" ] && mkdir "/sys/fs/cgroup/memory$v1/tilemint-bench-$$" 2>/dev/null; then
        group=/sys/fs/cgroup/memory$v1/tilemint-bench-$$
        echo "$limit" >"$group/memory.limit_in_bytes"
        kind=v1
    elif [ -n "$v2" ] && grep -qw memory "/sys/fs/cgroup$v2/cgroup.subtree_control" 2>/dev/null &&
        mkdir "/sys/fs/cgroup$v2/tilemint-bench-$$" 2>/dev/null; then
        group=/sys/fs/cgroup$v2/tilemint-bench-$$
        echo "$limit" >"$group/memory.max"
        kind=v2
    fi
    if [ -n "$group" ]; then
        echo "in a memory cgroup ($kind) of $((limit >> 20)) MiB:"
        ingroup=$group
        run noisy30 30
    else
        echo "cgroup: no memory cgroup could be made below $v1$v2 here; skipped"
    fi
}

echo "tree         jobs  peak RSS   exit  seconds  icons  MB/job over the budget"
if [ "$sections" != mixed ]; then
hostile
fi
if [ "$sections" != hostile ]; then
    python3 bench/mixed_library.py "$work/mixed" --photos 150
    python3 bench/mixed_library.py "$work/tagged" --profile-photos 30
    for jobs in 1 4 15; do
        for budget in 256 512 1024; do run mixed "$jobs" "$budget"; done
    done
    run tagged 15 16
    colour="--color-manage"
    run tagged 15 16
    colour=
fi
