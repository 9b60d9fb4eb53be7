#!/bin/sh
# Makes a Debian 12 machine ready for the Windows build and its tests under
# Wine: the cross compiler, nlohmann's header-only JSON (the cross build
# takes it from /usr/include too), Wine, an X server for the window tests, the
# Japanese fonts and the ja_JP.UTF-8 locale (without it Wine silently keeps
# code page 1252). Does nothing when all is there already; installing needs
# root (or sudo).
set -eu

cd "$(dirname "$0")/.."
sh tools/install-packages.sh setup-windows \
    g++-mingw-w64-x86-64 nlohmann-json3-dev wine wine64 locales cmake ninja-build googletest \
    xvfb xauth fonts-ipafont pkg-config
# tilemint-cli.exe links libjpeg-turbo, Little CMS, libpng and zlib, built
# from Debian's sources once.
sh tools/setup-mingw-libraries.sh

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
    echo "setup-windows: generating ja_JP.UTF-8"
    $sudo sed -i 's/^# *\(ja_JP\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^ja_JP\.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
    $sudo locale-gen >/dev/null
fi
