#!/bin/sh
# Tilemint.exe from end to end under Wine: a tree of the sample photos in a
# temporary folder, mapped to a free drive letter of the build's Wine prefix,
# given to Tilemint.exe on its command line; the test program presses start
# from outside, waits for the closing count and checks the mirrored icons.
#   window_end_to_end.sh PREFIX TESTS.exe
# Removes the drive letter and the tree on every way out.
set -eu
prefix=$1
tests=$2
here=$(cd "$(dirname "$0")/../.." && pwd)

tree=$(mktemp -d)
link=""
cleanup() {
    [ -z "$link" ] || rm -f "$link"
    rm -rf "$tree"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir "$tree/photos"
cp -R "$here/samples/." "$tree/photos/"
rm -f "$tree/photos/SOURCES.md"

# The test discovery of the build has booted the prefix already.
[ -d "$prefix/dosdevices" ] || { echo "window_end_to_end: no Wine prefix at $prefix" >&2; exit 1; }
for letter in t u v w x y; do
    if [ ! -e "$prefix/dosdevices/$letter:" ] && [ ! -L "$prefix/dosdevices/$letter:" ]; then
        link="$prefix/dosdevices/$letter:"
        ln -s "$tree" "$link"
        break
    fi
done
[ -n "$link" ] || { echo "window_end_to_end: no free drive letter" >&2; exit 1; }
drive=$(basename "$link" | tr '[:lower:]' '[:upper:]')

TILEMINT_E2E_INPUT="$drive\\photos" \
    sh "$here/tools/wine-run.sh" --prefix "$prefix" "$tests" --gtest_filter='WindowEndToEnd.*'
