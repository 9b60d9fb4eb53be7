#!/bin/sh
# Makes a Debian 12 machine ready for the Linux build and its tests: compiler,
# CMake and Ninja, libjpeg-turbo, CLI11 and GoogleTest's sources. Installs only
# what is missing; installing needs root (or sudo).
set -eu
cd "$(dirname "$0")/.."
sh tools/install-packages.sh setup-linux \
    g++ cmake ninja-build pkg-config libjpeg62-turbo-dev libcli11-dev googletest parallel
