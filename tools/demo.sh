#!/bin/sh
# The main job on the bundled photos: builds tilemint-cli for Linux and
# converts samples/ into out/crop and out/shrink, mirroring the folders.
set -eu
cd "$(dirname "$0")/.."

sh tools/setup-linux.sh
cmake --preset linux >/dev/null
cmake --build --preset linux --target tilemint-cli

cli=build/linux/cli/tilemint-cli
"$cli" --crop samples out/crop
"$cli" --shrink samples out/shrink
echo "icons written below $(pwd)/out:"
find out -name '*.ico' | sort
