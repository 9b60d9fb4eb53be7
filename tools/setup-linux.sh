#!/bin/sh
# Makes a Debian 12 machine ready for the Linux build and its tests: compiler,
# CMake and Ninja, libjpeg-turbo, Little CMS, CLI11, GoogleTest's sources and
# GNU parallel (a test runs shards with it), and for the .deb dpkg-shlibdeps
# (dpkg-dev) and man (man-db), which the package test renders the man page
# with. Installs only what is missing; installing needs
# root (or sudo).
set -eu
cd "$(dirname "$0")/.."
sh tools/install-packages.sh setup-linux \
    g++ cmake ninja-build pkg-config libjpeg62-turbo-dev liblcms2-dev libcli11-dev googletest parallel \
    dpkg-dev man-db
