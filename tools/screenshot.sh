#!/bin/sh
# Pictures of the window as a person meets it: starts Tilemint.exe of the
# Windows build under Wine, on a private X server with a Wine desktop (which
# draws the title bar), presses its start button with the pointer and saves
# PNGs of what shows:
#   tools/screenshot.sh [OUT_DIR] [BUILD_DIR]
# OUT_DIR/tilemint-window.png: the window after a run over samples/ with a
# link to one of its folders (one route skipped as the same folder, which is
# no failure), the pointer resting on the status bar, where no tip shows.
# OUT_DIR/tilemint-failures.png: the window after a run over a few samples
# and files that fail, with the pointer resting on the status bar and its
# tip listing them.
# OUT_DIR defaults to docs, BUILD_DIR to build/windows (built first when
# Tilemint.exe is missing). Everything it starts, the X server and the Wine
# server of its own prefix, it stops again.
set -eu
cd "$(dirname "$0")/.."
out=${1:-docs}
build=${2:-build/windows}

sh tools/install-packages.sh screenshot xvfb xauth fonts-ipafont imagemagick x11-utils xdotool
if [ ! -f "$build/app/Tilemint.exe" ]; then
    sh tools/setup-windows.sh
    cmake --preset windows -B "$build" >/dev/null
    cmake --build "$build" --target Tilemint
fi
prefix="$(cd "$build" && pwd)/wineprefix-screenshot"
exe="Z:$(cd "$build/app" && pwd)/Tilemint.exe"

work=$(mktemp -d)
. tools/xvfb.sh
. tools/wine-drive.sh
cleanup() {
    [ -z "$drive_link" ] || rm -f "$drive_link"
    sh tools/wine-run.sh --prefix "$prefix" --stop
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
start_xvfb 1024x400
sh tools/wine-run.sh --prefix "$prefix" --start
mkdir -p "$out"

# The pictures' trees sit on a drive letter of their own, so that the input
# box shows a short path that names no folder of this machine.
trees=$work/trees
mkdir -p "$trees/samples"
cp -R samples/. "$trees/samples/"
rm -f "$trees/samples/SOURCES.md"
ln -s nature "$trees/samples/album"
map_drive "$prefix" "$trees"

# The desktop is the one other window: what differs from its colour in the
# region WIDTHxHEIGHT at its top left is the window (and a tip). Sets
# geometry to "width height x y".
shoot() {
    import -window root "$work/root.png"
    convert "$work/root.png" -crop "$1+0+0" +repage -trim "$work/shot.png" 2>/dev/null || true
    geometry=$(identify -format '%w %h %X %Y' "$work/shot.png")
}

# picture NAME FOLDER OUT.png [hover]: one Wine desktop of its own with
# Tilemint.exe on FOLDER of the trees; start is pressed with the pointer (Wine
# ignores synthetic keys, not clicks) and the run left to finish. With hover
# the pointer then rests on the status bar's first part until its tip shows.
# The program ends by its exit button.
picture() {
    desktop=760x300
    # Wine paths use backslashes; the shell hands them over unchanged.
    sh tools/wine-run.sh --prefix "$prefix" explorer /desktop="$1,$desktop" "$(printf '%s' "$exe" | tr / '\\')" \
        "$drive\\$2" >"$work/wine-$1.log" 2>&1 &
    wine=$!
    for _ in $(seq 100); do
        shoot "$desktop"
        case "$geometry" in "700 145 "*) break ;; esac
        sleep 0.2
    done
    # The client area sits below the title bar: the start button's centre is
    # at (210, 65) of it, the status bar along its bottom.
    left=$(($(echo "$geometry" | cut -d' ' -f3) + 4))
    top=$(($(echo "$geometry" | cut -d' ' -f4) + 22))
    xdotool mousemove $((left + 210)) $((top + 65)) click 1
    sleep 4
    if [ "${4:-}" = hover ]; then
        xdotool mousemove $((left + 150)) $((top + 110))
        sleep 0.3
        xdotool mousemove $((left + 152)) $((top + 110))
        sleep 2
    fi
    shoot "$desktop"
    convert "$work/shot.png" +repage "$3"
    # 終了 (exit): the fifth button of the third row.
    xdotool mousemove $((left + 490)) $((top + 65)) click 1
    for _ in $(seq 50); do kill -0 "$wine" 2>/dev/null || break; sleep 0.2; done
    kill "$wine" 2>/dev/null || true
    echo "screenshot: $3"
}

picture shot samples "$out/tilemint-window.png" hover

# A run that meets a picture that is no JPEG, an empty one in a subfolder
# and a name that code page 932 cannot hold, beside two good photos.
failing=$trees/写真
mkdir -p "$failing/旅行"
cp samples/Storm.jpg "$failing/嵐.jpg"
cp samples/Garden.JPG "$failing/旅行/庭.jpg"
echo "not a photo" >"$failing/メモ.jpg"
: >"$failing/旅行/空.jpg"
cp samples/Storm.jpg "$failing/café.jpg"
picture failures 写真 "$out/tilemint-failures.png" hover
