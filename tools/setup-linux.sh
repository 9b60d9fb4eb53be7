#!/bin/sh
# Makes a Debian 12 machine ready for the Linux build and its tests: compiler,
# CMake and Ninja, libjpeg-turbo, Little CMS, libpng with zlib, CLI11 and nlohmann's JSON (both
# header-only), GoogleTest's sources, GNU parallel (a test runs shards with
# it), zsh (a test completes a command line in it), script (bsdutils: a test
# runs the program in a pseudo-terminal) and jq (the README's report recipe),
# and for the .deb dpkg-shlibdeps (dpkg-dev) and man (man-db), which the
# package test renders the man page with. Installs only what is missing;
# installing needs root (or sudo).
set -eu
cd "$(dirname "$0")/.."
sh tools/install-packages.sh setup-linux \
    g++ cmake ninja-build pkg-config libjpeg62-turbo-dev liblcms2-dev libpng-dev zlib1g-dev libcli11-dev \
    nlohmann-json3-dev googletest parallel zsh bsdutils jq dpkg-dev man-db
