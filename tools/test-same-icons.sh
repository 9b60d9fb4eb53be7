#!/bin/sh
# The same photo gives the same icon, byte for byte, from the Linux build's
# tilemint-cli and from the Windows build's tilemint-cli.exe under Wine: both
# decode and draw with the portable imaging. Compared in Crop, in Shrink and
# in Shrink with --color-manage, over samples/, over the decoder's seed files
# (grey, CMYK, progressive and arithmetic-coded, EXIF turns, an Adobe RGB
# profile) and over bench/run.py's photos where its cache holds them (that
# tree is skipped, and said so, where it does not). Then a table of the
# names and contents a Windows user's library holds: names outside code
# page 932 (which the Windows build takes whole), PNG files named .jpg
# (decoded by both) and other formats (refused by both, by their names), run
# by both programs over the walk, a --files-from list and the two shares of
# --shard 2, their exit codes, icons and reports compared.
#   tools/test-same-icons.sh [LINUX_BUILD_DIR WINDOWS_BUILD_DIR]
# Both builds must be built; tools/test.sh runs this after them.
set -eu
cd "$(dirname "$0")/.."

linux=${1:-build/linux}
windows=${2:-build/windows}
cli=$(cd "$linux" && pwd)/cli/tilemint-cli
exe=$(cd "$windows" && pwd)/cli/tilemint-cli.exe
prefix="$(cd "$windows" && pwd)/wineprefix"
photos=${TILEMINT_BENCH_CACHE:-$HOME/.cache/tilemint-bench}/photos
work=$(mktemp -d)
trap 'sh tools/wine-run.sh --prefix "$prefix" --stop; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

sh tools/install-packages.sh test-same-icons netpbm

checks=0
failures=0

# The .jpg files below a folder, letter case ignored, as the walk finds them.
pictures_below() { find "$1" -type f -iname '*.jpg' | wc -l | tr -d ' '; }
icons_below() { find "$1" -type f -name '*.ico' | wc -l | tr -d ' '; }

# compare LABEL TREE OPTIONS: both programs over TREE with OPTIONS, every
# picture's icon made by both and the same.
compare() {
    label=$1
    tree=$(cd "$2" && pwd)
    options=$3
    out=$work/$checks
    checks=$((checks + 1))
    mkdir -p "$out"
    # shellcheck disable=SC2086 # the options are words
    "$cli" --quiet $options "$tree" "$out/linux" >"$out/linux.log" 2>&1 && linux_status=0 || linux_status=$?
    # shellcheck disable=SC2086
    sh tools/wine-run.sh --prefix "$prefix" "$exe" --quiet $options "Z:$tree" "Z:$out/windows" \
        >"$out/windows.log" 2>&1 && windows_status=0 || windows_status=$?
    expected=$(pictures_below "$tree")
    problem=""
    if [ "$linux_status" -ne 0 ] || [ "$windows_status" -ne 0 ]; then
        problem="exit $linux_status (Linux), $windows_status (Windows)"
    elif [ "$(icons_below "$out/linux")" != "$expected" ] || [ "$(icons_below "$out/windows")" != "$expected" ]; then
        problem="$(icons_below "$out/linux") and $(icons_below "$out/windows") icons of $expected pictures"
    elif ! diff -rq "$out/linux" "$out/windows" >"$out/diff" 2>&1; then
        problem="different bytes: $(cat "$out/diff")"
    fi
    if [ -z "$problem" ]; then
        echo "test-same-icons: ok   $label ($expected icons)"
    else
        echo "test-same-icons: FAIL $label: $problem" >&2
        cat "$out/linux.log" "$out/windows.log" >&2
        failures=$((failures + 1))
    fi
}

# compare_tree NAME TREE: the tree in each mode.
compare_tree() {
    for options in --crop --shrink "--shrink --color-manage"; do
        compare "$1, $options" "$2" "$options"
    done
}

compare_tree samples samples
compare_tree "decoder seeds" fuzz/corpus/decode
if [ -d "$photos" ] && [ -n "$(ls "$photos")" ]; then
    compare_tree "bench photos" "$photos"
else
    echo "test-same-icons: skip bench photos: none in $photos (bench/run.py builds them)"
fi

# The table: what each file holds and its name below IN (always .jpg), in
# octal so that this script stays ASCII: Hangul, an emoji (two UTF-16
# units), Latin letters that code page 932 lacks, a name that a best fit
# would make another's (cafe), Japanese whose second byte is a backslash's
# in 932, a yen sign in a Greek folder; then PNG files of three kinds, and
# three formats that neither program decodes.
table_rows() {
    cat <<'EOF'
jpeg \355\225\234\352\265\255\354\226\264.jpg
jpeg \360\237\230\200.jpg
jpeg \305\201\303\263d\305\272.jpg
jpeg caf\303\251.jpg
jpeg \345\206\231\347\234\237/\350\241\250\347\244\272.jpg
jpeg \316\225\316\273\316\273\316\267\316\275\316\271\316\272\316\254/yen\302\245.jpg
png colour.png.jpg
png-alpha see-through.jpg
png-grey16 grey16.jpg
gif gif.jpg
bmp bmp.jpg
tiff tiff.jpg
EOF
}

# make_picture KIND PATH: a file holding KIND, made from a sample.
make_picture() {
    mkdir -p "$(dirname "$2")"
    case $1 in
        jpeg) cp samples/Storm.jpg "$2" ;;
        png) pnmtopng "$work/storm.ppm" >"$2" ;;
        png-alpha) pnmtopng -alpha="$work/storm.pgm" "$work/storm.ppm" >"$2" ;;
        png-grey16) pamdepth 65535 "$work/storm.pgm" | pnmtopng >"$2" ;;
        gif) pnmquant 256 "$work/storm.ppm" | ppmtogif >"$2" ;;
        bmp) ppmtobmp "$work/storm.ppm" >"$2" ;;
        tiff) pamtotiff "$work/storm.ppm" >"$2" ;;
    esac 2>/dev/null
}

# What a report says of each file, without its times, sorted: both
# programs write it in UTF-8 with '/' between a path's parts.
report_of() { jq -c '{path, icon, status, reason, detail}' "$1" | LC_ALL=C sort; }

# compare_run LABEL OPTIONS: both programs over the table's tree with
# OPTIONS, in which @ stands before a path (Z: under Wine): the same exit
# code, icons and report.
compare_run() {
    label=$1
    options=$(echo "$2" | sed 's|@||g')
    windows_options=$(echo "$2" | sed 's|@|Z:|g')
    out=$work/$checks
    checks=$((checks + 1))
    mkdir -p "$out"
    # shellcheck disable=SC2086 # the options are words
    "$cli" --quiet --report "$out/linux.jsonl" $options "$table" "$out/linux" >"$out/linux.log" 2>&1 &&
        linux_status=0 || linux_status=$?
    # shellcheck disable=SC2086
    sh tools/wine-run.sh --prefix "$prefix" "$exe" --quiet --report "Z:$out/windows.jsonl" $windows_options "Z:$table" \
        "Z:$out/windows" >"$out/windows.log" 2>&1 && windows_status=0 || windows_status=$?
    problem=""
    if [ "$linux_status" -ne "$windows_status" ]; then
        problem="exit $linux_status (Linux), $windows_status (Windows)"
    elif ! diff -r "$out/linux" "$out/windows" >"$out/diff" 2>&1; then
        problem="different icons: $(cat "$out/diff")"
    elif ! report_of "$out/linux.jsonl" >"$out/linux.report" || ! report_of "$out/windows.jsonl" >"$out/windows.report" ||
        ! diff "$out/linux.report" "$out/windows.report" >"$out/diff" 2>&1; then
        problem="different reports: $(cat "$out/diff")"
    fi
    if [ -z "$problem" ]; then
        echo "test-same-icons: ok   $label ($(icons_below "$out/linux") icons)"
    else
        echo "test-same-icons: FAIL $label: $problem" >&2
        cat "$out/linux.log" "$out/windows.log" >&2
        failures=$((failures + 1))
    fi
}

# What the table must show, as the Linux run's report says it: every JPEG
# and PNG converted, every other format refused by its name.
expected_outcomes() {
    table_rows | while read -r kind name; do
        path=$(printf "$name")
        case $kind in
            jpeg | png*) printf '%s converted null\n' "$path" ;;
            *) printf '%s failed "not a JPEG: a %s file"\n' "$path" "$(echo "$kind" | tr 'a-z' 'A-Z')" ;;
        esac
    done | LC_ALL=C sort
}

table=$work/table
jpegtopnm samples/Storm.jpg >"$work/storm.ppm" 2>/dev/null
ppmtopgm "$work/storm.ppm" >"$work/storm.pgm"
table_rows | while read -r kind name; do
    # shellcheck disable=SC2059 # the names are octal escapes
    make_picture "$kind" "$table/$(printf "$name")"
done
first_table_run=$work/$checks
compare_run "names and contents, --crop" --crop
compare_run "names and contents, --shrink" --shrink
# The same names from a list, as Notepad saves UTF-8: a byte order mark
# first, CRLF line ends.
printf '\357\273\277' >"$work/list.txt"
# shellcheck disable=SC2059
table_rows | while read -r kind name; do printf "$name\r\n"; done >>"$work/list.txt"
compare_run "names and contents from --files-from" "--files-from @$work/list.txt"
# And as Windows PowerShell 5 redirects: UTF-16, little-endian, its mark
# first (the emoji a pair of surrogates).
{
    printf '\377\376'
    tail -c +4 "$work/list.txt" | iconv -f UTF-8 -t UTF-16LE
} >"$work/list-utf16.txt"
compare_run "names and contents from a UTF-16 --files-from" "--files-from @$work/list-utf16.txt"
compare_run "names and contents, --shard 1/2" "--shard 1/2"
compare_run "names and contents, --shard 2/2" "--shard 2/2"
checks=$((checks + 1))
jq -r '"\(.path) \(.status) \(.detail | tojson)"' "$first_table_run/linux.jsonl" | LC_ALL=C sort >"$work/outcomes"
if expected_outcomes | diff - "$work/outcomes" >"$work/outcomes.diff"; then
    echo "test-same-icons: ok   the table's files converted or refused as what they hold says"
else
    echo "test-same-icons: FAIL the table's outcomes:" >&2
    cat "$work/outcomes.diff" >&2
    failures=$((failures + 1))
fi

echo "test-same-icons: $((checks - failures)) of $checks passed"
[ "$failures" -eq 0 ]
