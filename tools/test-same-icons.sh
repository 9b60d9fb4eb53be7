#!/bin/sh
# The same photo gives the same icon, byte for byte, from the Linux build's
# tilemint-cli and from the Windows build's tilemint-cli.exe under Wine: both
# decode and draw with the portable imaging. Compared in Crop, in Shrink and
# in Shrink with --color-manage, over samples/, over the decoder's seed files
# (grey, CMYK, progressive and arithmetic-coded, EXIF turns, an Adobe RGB
# profile) and over bench/run.py's photos where its cache holds them (that
# tree is skipped, and said so, where it does not).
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

echo "test-same-icons: $((checks - failures)) of $checks passed"
[ "$failures" -eq 0 ]
