#!/bin/sh
# Tilemint.exe from end to end under Wine: a tree of the sample photos in a
# temporary folder, mapped to a free drive letter of the build's Wine prefix,
# given to Tilemint.exe on its command line; the test program presses start
# from outside, waits for the closing count and checks the mirrored icons.
# Two links in the tree lead to one folder of photos beside it.
#   window_end_to_end.sh PREFIX TESTS.exe
# Removes the drive letter and the tree on every way out.
set -eu
prefix=$1
tests=$2
here=$(cd "$(dirname "$0")/../.." && pwd)

tree=$(mktemp -d)
. "$here/tools/wine-drive.sh"
cleanup() {
    [ -z "$drive_link" ] || rm -f "$drive_link"
    rm -rf "$tree"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir "$tree/photos" "$tree/linked"
cp -R "$here/samples/." "$tree/photos/"
rm -f "$tree/photos/SOURCES.md"
# Two links to one folder beside the photos: one route is walked, the other
# skipped as the same folder (Wine makes no links for a Windows program).
cp "$here/samples/Storm.jpg" "$tree/linked/"
ln -s ../linked "$tree/photos/album"
ln -s ../linked "$tree/photos/album-again"

# The test discovery of the build has booted the prefix already.
[ -d "$prefix/dosdevices" ] || { echo "window_end_to_end: no Wine prefix at $prefix" >&2; exit 1; }
map_drive "$prefix" "$tree"

TILEMINT_E2E_INPUT="$drive\\photos" \
    sh "$here/tools/wine-run.sh" --prefix "$prefix" "$tests" --gtest_filter='WindowEndToEnd.*'
