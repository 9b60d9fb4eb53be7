#!/bin/sh
# The whole test suite: the Linux build with its tests, the same under the
# sanitizers with the fuzz targets, then the Windows build with the same
# cases (and its own) under Wine, the two builds' tilemint-cli icons compared
# byte for byte, then the .deb and the .zip made from the two builds.
# Warnings are errors.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

sh tools/setup-linux.sh
cmake --preset linux -DTILEMINT_WERROR=ON
cmake --build --preset linux
ctest --preset linux -j "$jobs"

sh tools/test-sanitizers.sh

sh tools/test-windows.sh
sh tools/test-same-icons.sh
sh tools/test-packages.sh
