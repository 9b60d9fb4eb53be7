#!/bin/sh
# Makes a Debian 12 machine ready for bench/run.py, bench/quality.py,
# bench/colour.py and bench/walk.py: the timer, the peers (djpeg,
# vipsthumbnail, ImageMagick, Pillow, fd), NumPy, jpgicc with colord's
# profiles for the wide-gamut photos, strace, and FUSE for the slow file system.
# Not needed for the build or the tests; installing needs root (or sudo).
set -eu
cd "$(dirname "$0")/.."
sh tools/install-packages.sh setup-bench \
    hyperfine time libjpeg-turbo-progs libvips-tools imagemagick python3-pil python3-numpy \
    liblcms2-utils colord-data fd-find strace fuse3 libfuse3-dev pkg-config
