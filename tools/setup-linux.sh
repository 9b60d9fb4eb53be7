#!/bin/sh
# Makes a Debian 12 machine ready for the Linux build and its tests: compiler,
# CMake and Ninja, libjpeg-turbo, CLI11 and GoogleTest's sources. Installs only
# what is missing; installing needs root (or sudo).
set -eu

packages="g++ cmake ninja-build pkg-config libturbojpeg0-dev libcli11-dev googletest"

missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
        missing="$missing $package"
    fi
done
if [ -n "$missing" ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    echo "setup-linux: installing$missing"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
fi
