#!/bin/sh
# A picture of the window as a person meets it: starts Tilemint.exe of the
# Windows build under Wine, on a private X server with a Wine desktop (which
# draws the title bar), with samples/ on its command line, and saves a PNG of
# the window:
#   tools/screenshot.sh [OUT.png] [BUILD_DIR]
# OUT.png defaults to docs/tilemint-window.png, BUILD_DIR to build/windows
# (built first when Tilemint.exe is missing). Everything it starts, the X
# server and the Wine server of its own prefix, it stops again.
set -eu
cd "$(dirname "$0")/.."
out=${1:-docs/tilemint-window.png}
build=${2:-build/windows}

sh tools/install-packages.sh screenshot xvfb xauth fonts-ipafont imagemagick x11-utils xdotool
if [ ! -f "$build/app/Tilemint.exe" ]; then
    sh tools/setup-windows.sh
    cmake --preset windows -B "$build" >/dev/null
    cmake --build "$build" --target Tilemint
fi
prefix="$(cd "$build" && pwd)/wineprefix-screenshot"
exe="Z:$(cd "$build/app" && pwd)/Tilemint.exe"
samples="Z:$(pwd)/samples"

work=$(mktemp -d)
. tools/xvfb.sh
cleanup() {
    sh tools/wine-run.sh --prefix "$prefix" --stop
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
start_xvfb 1024x400

sh tools/wine-run.sh --prefix "$prefix" --start
# Wine paths use backslashes; the shell hands them over unchanged.
winexe=$(printf '%s' "$exe" | tr / '\\')
winsamples=$(printf '%s' "$samples" | tr / '\\')
sh tools/wine-run.sh --prefix "$prefix" explorer /desktop=shot,760x220 "$winexe" "$winsamples" \
    >"$work/wine.log" 2>&1 &
wine=$!

# The desktop is the one other window: what differs from its colour is the
# window. It is up once that is the window's size.
shoot() {
    import -window root "$work/root.png"
    convert "$work/root.png" -crop 760x220+0+0 +repage -trim "$work/window.png" 2>/dev/null || true
    geometry=$(identify -format '%w %h %X %Y' "$work/window.png")
}
for _ in $(seq 100); do
    shoot
    case "$geometry" in "700 145 "*) break ;; esac
    sleep 0.2
done
set -- $geometry
# Press the start button with the pointer (Wine ignores synthetic keys, not
# clicks): its centre is at (210, 65) of the client area, which sits below
# the title bar, and let the run of the five samples finish.
xdotool mousemove $(($3 + 4 + 210)) $(($4 + 22 + 65)) click 1
sleep 4
shoot
mkdir -p "$(dirname "$out")"
convert "$work/window.png" +repage "$out"
kill "$wine" 2>/dev/null || true
echo "screenshot: $out"
