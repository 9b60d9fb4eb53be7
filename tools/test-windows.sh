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

xvfb=""
display_file=$(mktemp)
stop() {
    sh tools/wine-run.sh --prefix "$prefix" --stop
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    rm -f "$display_file"
}
trap stop EXIT
trap 'exit 130' INT TERM
# Xvfb picks a free display and writes its number on descriptor 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
[ -s "$display_file" ] || { echo "test-windows: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$display_file")"
sh tools/wine-run.sh --prefix "$prefix" --start
cmake --build "$build" -j "$jobs"
# One test at a time: Wine's GDI+ holds a picture's file so that another
# process decoding the same sample meets a sharing violation, and Wine now
# and then fails to start one of many programs started at once. Serial runs
# take about 10 s.
ctest --test-dir "$build" --output-on-failure "$@"
