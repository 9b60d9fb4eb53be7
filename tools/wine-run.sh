#!/bin/sh
# Runs a Windows program of the cross build under Wine, as CMake's emulator
# for test discovery and ctest:
#   wine-run.sh --prefix DIR program.exe [arguments...]
#   wine-run.sh --prefix DIR --start   boot DIR, keep its wineserver running
#   wine-run.sh --prefix DIR --stop    stop DIR's wineserver
# DIR is a throwaway Wine prefix, made on first use (about 10 s). Wine runs
# with the Japanese locale so that the ANSI code page is 932, with HOME moved
# beside the prefix so that the prefix's Desktop is not the user's.
# Without a display, windows are kept by Wine's null graphics driver.
# A server started for a program stays 60 s after its last client, so that a
# run of many tests boots once; --start keeps it until --stop.
# Wine's own output always goes to files: services.exe inherits whatever the
# first Wine process had, and a pipe held by it never ends.
set -eu

if [ $# -lt 3 ] || [ "$1" != "--prefix" ]; then
    echo "usage: $0 --prefix DIR (--start | --stop | program.exe [arguments...])" >&2
    exit 2
fi
prefix=$2
shift 2

export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=d;mshtml=d"
export LANG=ja_JP.UTF-8
export LC_ALL=ja_JP.UTF-8
export HOME="$prefix.home"
log="$prefix.log"

# Boots the prefix when it is new and starts its server unless one runs
# already (wineserver exits with 2 then). Serialised, since ctest may start
# several tests at once.
start_server() {
    persistence=$1
    mkdir -p "$HOME"
    exec 9>"$prefix.lock"
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
        if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
            echo "wine-run: no ja_JP.UTF-8 locale, Wine keeps code page 1252 (run tools/setup-windows.sh)" >&2
        fi
        wine wineboot --init >>"$log" 2>&1 </dev/null
        # Windows need a display driver: X11 where there is a display, else
        # the null driver, which keeps windows and messages without drawing.
        wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11,null /f >>"$log" 2>&1 </dev/null
        wineserver -w
    fi
    if wineserver "$persistence" >>"$log" 2>&1 </dev/null; then
        wine wineboot >>"$log" 2>&1 </dev/null
    fi
    flock -u 9
    exec 9>&-
}

case "$1" in
    --start)
        # A server already running for programs is replaced by one that
        # stays until --stop.
        wineserver -k >/dev/null 2>&1 </dev/null || true
        wineserver -w >/dev/null 2>&1 </dev/null || true
        start_server -p
        ;;
    --stop)
        wineserver -k >/dev/null 2>&1 </dev/null || true
        ;;
    *)
        start_server -p60
        exec wine "$@"
        ;;
esac
