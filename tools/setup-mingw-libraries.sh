#!/bin/sh
# Builds the portable imaging's libraries for the Windows build: libjpeg-turbo,
# Little CMS, and libpng with zlib, as static mingw-w64 libraries, from
# Debian's own source packages of the versions the Linux build links (Debian
# has no mingw packages of them), into a cache folder outside the tree:
#   tools/setup-mingw-libraries.sh
# The prefix is $TILEMINT_MINGW_CACHE/prefix (default
# ~/.cache/tilemint-mingw/prefix), where cmake/mingw-w64-x86_64.cmake looks.
# Done once: a prefix whose stamp names these versions is kept as it is.
# The sources come through apt, which checks them against the archive's
# signed index; each .dsc must also have the checksum recorded here, and
# dpkg-source checks the tarballs against the .dsc. Installing needs root
# (or sudo): the tools, and a deb-src entry beside each of the system's own.
set -eu
cd "$(dirname "$0")/.."
tree=$(pwd)

jpeg_package=libjpeg-turbo
jpeg_version=1:2.1.5-2
jpeg_dsc=libjpeg-turbo_2.1.5-2.dsc
jpeg_dsc_sha256=d718ead0dfbcbc8523665c02a7f7152e31039ded641d022868722623bb3b486d
lcms_package=lcms2
lcms_version=2.14-2+deb12u1
lcms_dsc=lcms2_2.14-2+deb12u1.dsc
lcms_dsc_sha256=8328883a2b25ac3017bdacd1b1b1b60a3ae1f1e68a7e92d94b03060274cd10c5
zlib_package=zlib
zlib_version=1:1.2.13.dfsg-1
zlib_dsc=zlib_1.2.13.dfsg-1.dsc
zlib_dsc_sha256=3fa1e6b2fc525062aa88207dda52fed8e045373c809d362fe8a2bfbf7cf515a8
png_package=libpng1.6
png_version=1.6.39-2+deb12u5
png_dsc=libpng1.6_1.6.39-2+deb12u5.dsc
png_dsc_sha256=7b86211030a34deb6b0a2cd7e1d9db0fe92443fd30cab537fb89b1e7f7c9f188

cache=${TILEMINT_MINGW_CACHE:-$HOME/.cache/tilemint-mingw}
prefix=$cache/prefix
stamp="$jpeg_package $jpeg_version, $lcms_package $lcms_version, $zlib_package $zlib_version, $png_package $png_version"
built() { [ -f "$prefix/stamp" ] && [ "$(cat "$prefix/stamp")" = "$stamp" ]; }
built && exit 0

sh tools/install-packages.sh setup-mingw-libraries \
    g++-mingw-w64-x86-64 cmake ninja-build make nasm dpkg-dev

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
# apt-get source reads deb-src entries: one for each of the system's deb
# entries, same archive, same suites.
sources=/etc/apt/sources.list.d/debian.sources
src_sources=/etc/apt/sources.list.d/tilemint-deb-src.sources
if [ ! -f "$src_sources" ]; then
    echo "setup-mingw-libraries: adding deb-src entries"
    sed 's/^Types: deb$/Types: deb-src/' "$sources" | $sudo tee "$src_sources" >/dev/null
    $sudo apt-get update -qq
fi

mkdir -p "$cache"
exec 9>"$cache/lock"
flock 9
# Another run may have built them while this one waited.
built && exit 0
work=$(mktemp -d "$cache/work.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 6 ] || jobs=6

# fetch PACKAGE VERSION DSC SHA256: the source package unpacked into
# $work/PACKAGE, Debian's patches applied.
fetch() {
    (cd "$work" && apt-get source -qq --download-only "$1=$2" >"$work/$1.log" 2>&1) || {
        cat "$work/$1.log" >&2
        exit 1
    }
    got=$(sha256sum "$work/$3" | cut -d' ' -f1)
    if [ "$got" != "$4" ]; then
        echo "setup-mingw-libraries: $3 has sha256 $got, expected $4" >&2
        exit 1
    fi
    (cd "$work" && dpkg-source -x "$3" "$1" >>"$work/$1.log" 2>&1) || {
        cat "$work/$1.log" >&2
        exit 1
    }
}

staging=$work/prefix
mkdir -p "$staging/lib/pkgconfig" "$staging/include"

echo "setup-mingw-libraries: building $jpeg_package $jpeg_version"
fetch "$jpeg_package" "$jpeg_version" "$jpeg_dsc" "$jpeg_dsc_sha256"
# Only the static library (the libjpeg API, with the SIMD code): the
# programs and TurboJPEG are not needed.
cmake -S "$work/$jpeg_package" -B "$work/jpeg-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$tree/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF >"$work/jpeg-cmake.log" 2>&1 || {
    cat "$work/jpeg-cmake.log" >&2
    exit 1
}
cmake --build "$work/jpeg-build" -j "$jobs" --target jpeg-static >"$work/jpeg-build.log" 2>&1 || {
    cat "$work/jpeg-build.log" >&2
    exit 1
}
cp "$work/jpeg-build/libjpeg.a" "$staging/lib/"
cp "$work/jpeg-build/jconfig.h" "$work/$jpeg_package/jerror.h" "$work/$jpeg_package/jmorecfg.h" \
    "$work/$jpeg_package/jpeglib.h" "$staging/include/"
cp "$work/jpeg-build/pkgscripts/libjpeg.pc" "$staging/lib/pkgconfig/"

echo "setup-mingw-libraries: building $lcms_package $lcms_version"
fetch "$lcms_package" "$lcms_version" "$lcms_dsc" "$lcms_dsc_sha256"
# The library alone: the utilities would want libjpeg and libtiff.
(cd "$work/$lcms_package" &&
    ./configure --host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix \
        --prefix="$prefix" --disable-shared --enable-static \
        --without-jpeg --without-tiff --without-zlib &&
    make -j "$jobs" -C src &&
    make -C src install prefix="$staging" &&
    make -C include install prefix="$staging" &&
    make install-pkgconfigDATA prefix="$staging" pkgconfigdir="$staging/lib/pkgconfig") \
    >"$work/lcms.log" 2>&1 || {
    cat "$work/lcms.log" >&2
    exit 1
}

echo "setup-mingw-libraries: building $zlib_package $zlib_version"
fetch "$zlib_package" "$zlib_version" "$zlib_dsc" "$zlib_dsc_sha256"
# zlib's configure takes the cross compiler from CHOST and its tools.
(cd "$work/$zlib_package" &&
    CHOST=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar \
        RANLIB=x86_64-w64-mingw32-ranlib ./configure --static --prefix="$staging" &&
    make -j "$jobs" libz.a &&
    make install) \
    >"$work/zlib.log" 2>&1 || {
    cat "$work/zlib.log" >&2
    exit 1
}

echo "setup-mingw-libraries: building $png_package $png_version"
fetch "$png_package" "$png_version" "$png_dsc" "$png_dsc_sha256"
# The library alone, on the zlib just built; its .pc names zlib, whose .pc
# is in the same folder.
(cd "$work/$png_package" &&
    ./configure --host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix \
        CPPFLAGS="-I$staging/include" LDFLAGS="-L$staging/lib" \
        --prefix="$prefix" --disable-shared --enable-static &&
    make -j "$jobs" libpng16.la &&
    make install-libLTLIBRARIES install-pkgincludeHEADERS install-nodist_pkgincludeHEADERS \
        install-pkgconfigDATA prefix="$staging" &&
    ln -sf libpng16.pc "$staging/lib/pkgconfig/libpng.pc") \
    >"$work/png.log" 2>&1 || {
    cat "$work/png.log" >&2
    exit 1
}
# The .pc files name the staging folder; they are read in the prefix.
sed -i "s|$staging|$prefix|g" "$staging/lib/pkgconfig/zlib.pc"

printf '%s\n' "$stamp" >"$staging/stamp"
rm -rf "$prefix"
mv "$staging" "$prefix"
echo "setup-mingw-libraries: ready in $prefix"
