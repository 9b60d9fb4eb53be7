#!/bin/sh
# The Windows build and its tests under Wine, from a fresh clone or again:
#   tools/test-windows.sh [BUILD_DIR] [-- CTEST_ARGUMENTS...]
# BUILD_DIR defaults to the "windows" preset's build/windows. Installs what is
# missing (tools/setup-windows.sh, as root), configures with the preset and
# warnings as errors, starts a private X server for the window tests (they
# draw and read pixels), boots the build's Wine prefix (BUILD_DIR/wineprefix)
# with a wineserver that stays up for the build's test discovery and the
# tests, runs ctest, and stops the wineserver and the X server on every way
# out.
set -eu
cd "$(dirname "$0")/.."

build=build/windows
if [ $# -gt 0 ] && [ "$1" != "--" ]; then
    build=$1
    shift
fi
if [ $# -gt 0 ] && [ "$1" = "--" ]; then shift; fi
jobs=$(nproc 2>/dev/null || echo 2)

sh tools/setup-windows.sh
cmake --preset windows -B "$build" -DTILEMINT_WERROR=ON
# The toolchain file names the prefix after CMake's absolute build folder.
prefix="$(cd "$build" && pwd)/wineprefix"

work=$(mktemp -d)
. tools/xvfb.sh
stop() {
    sh tools/wine-run.sh --prefix "$prefix" --stop
    stop_xvfb
    rm -rf "$work"
}
trap stop EXIT
trap 'exit 130' INT TERM
start_xvfb 1024x768
sh tools/wine-run.sh --prefix "$prefix" --start
cmake --build "$build" -j "$jobs"
# One test at a time: Wine's GDI+ holds a picture's file so that another
# process decoding the same sample meets a sharing violation, and Wine now
# and then fails to start one of many programs started at once. Serial runs
# take about 10 s. A test whose child program Wine could not start at all
# (the shell's exit 9009, seen once in many full runs) gets one more try; a
# test that fails twice fails.
ctest --test-dir "$build" --output-on-failure --repeat until-pass:2 "$@"
