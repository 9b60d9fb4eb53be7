#!/bin/sh
# Installs those of the named Debian packages that are missing:
#   tools/install-packages.sh WHO PACKAGE...
# WHO prefixes the one line it prints. Needs root, or sudo.
set -eu
who=$1
shift

missing=""
for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
        missing="$missing $package"
    fi
done
[ -n "$missing" ] || exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
echo "$who: installing$missing"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing
