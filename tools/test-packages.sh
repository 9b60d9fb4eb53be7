#!/bin/sh
# The packages as a user gets them: CPack makes the .deb and the .zip from the
# two builds that tools/test.sh has built, and they are opened the way a
# user's tools open them. The .deb: its control fields, its files, the
# program run from the unpacked tree, the man page rendered by man, the docs.
# The .zip: its files, its README.txt as Windows opens it, the DLLs its
# programs import (the system's alone, so that they run on a Windows with
# nothing installed), and tilemint-cli.exe run
# from the unpacked folder under Wine, in the Windows build's prefix.
#   tools/test-packages.sh [LINUX_BUILD_DIR WINDOWS_BUILD_DIR]
set -eu
cd "$(dirname "$0")/.."

linux=${1:-build/linux}
windows=${2:-build/windows}
prefix="$(cd "$windows" && pwd)/wineprefix"
work=$(mktemp -d)
trap 'sh tools/wine-run.sh --prefix "$prefix" --stop; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

checks=0
failures=0

# check LABEL COMMAND...: one check, passed when COMMAND succeeds.
check() {
    label=$1
    shift
    checks=$((checks + 1))
    if "$@"; then
        echo "test-packages: ok   $label"
    else
        echo "test-packages: FAIL $label" >&2
        failures=$((failures + 1))
    fi
}

same_text() { [ "$1" = "$2" ] || { echo "  got:      $1" >&2; echo "  expected: $2" >&2; false; }; }
same_file() { cmp -s "$1" "$2" || { diff -u --label expected --label packaged "$2" "$1" >&2; false; }; }
has_line() { grep -qx -- "$2" "$1" || { echo "  no line '$2' in $1" >&2; false; }; }
has_text() { grep -q -- "$2" "$1" || { echo "  no '$2' in $1" >&2; false; }; }
is_empty() { [ ! -s "$1" ] || { cat "$1" >&2; false; }; }
lacks_text() { ! grep -n -- "$2" "$1" >&2; }
# Every line ends in CR LF, the last one too.
crlf_only() {
    [ "$(grep -c "$(printf '\r')\$" "$1")" = "$(wc -l <"$1" | tr -d ' ')" ] && [ "$(tail -c 2 "$1" | od -An -tx1 | tr -d ' ')" = 0d0a ]
}
size_is() { same_text "$(wc -c <"$1" | tr -d ' ')" "$2"; }
described() { grep -qx 'Description: [^ ].*' "$1" && grep -qx ' [^ ].*' "$1"; }
# gzip -9n as Debian's tools run it: no name and no time in the header.
debian_gzip() { gzip -t "$1" && same_text "$(od -An -tx1 -N8 "$1" | tr -d ' ')" 1f8b080000000000; }
# The DLLs that every Windows has, which a program of the .zip may import;
# the program must import some (an import table that could not be read is
# no pass).
system_dlls="advapi32.dll comctl32.dll gdi32.dll gdiplus.dll kernel32.dll msvcrt.dll ole32.dll
    shell32.dll shlwapi.dll user32.dll"
imports_only_system_dlls() {
    x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' >"$work/imports"
    printf '%s\n' $system_dlls | grep -vxF -f - "$work/imports" >"$work/other-imports" || true
    [ -s "$work/imports" ] && is_empty "$work/other-imports"
}
# The files below a folder, one relative path a line, sorted.
files_below() { (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort); }

package() {
    build=$1
    out=$2
    if ! cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out.log" 2>&1; then
        cat "$out.log" >&2
        exit 1
    fi
}

check_deb() {
    deb=$work/linux/tilemint_${version}-1_$(dpkg --print-architecture).deb
    check "the .deb has Debian's file name" test -f "$deb"
    [ -f "$deb" ] || return 0

    dpkg-deb -f "$deb" >"$work/control"
    check "Package: tilemint" has_line "$work/control" "Package: tilemint"
    check "Version: $version-1" has_line "$work/control" "Version: $version-1"
    check "Section: graphics" has_line "$work/control" "Section: graphics"
    check "Priority: optional" has_line "$work/control" "Priority: optional"
    check "Maintainer: a name and an address" grep -qx 'Maintainer: [^<]*[^ <] <[^>@]*@[^>]*>' "$work/control"
    check "Depends on libjpeg62-turbo and libc6" grep -qx 'Depends: .*libc6 (>= [^)]*).*libjpeg62-turbo (>= [^)]*).*' "$work/control"
    check "Depends on liblcms2-2" grep -qx 'Depends: .*liblcms2-2 (>= [^)]*).*' "$work/control"
    check "Depends on libpng16-16" grep -qx 'Depends: .*libpng16-16 (>= [^)]*).*' "$work/control"
    check "Suggests: parallel, jq" has_line "$work/control" "Suggests: parallel, jq"
    check "Description: a synopsis and a long text" described "$work/control"
    dpkg-deb -c "$deb" | awk '$2 != "root/root"' >"$work/not-root"
    check "every file belongs to root" is_empty "$work/not-root"

    root=$work/deb-root
    dpkg-deb -x "$deb" "$root"
    doc=usr/share/doc/tilemint
    {
        printf '%s\n' usr/bin/tilemint-cli usr/share/man/man1/tilemint-cli.1.gz \
            $doc/README.md.gz $doc/changelog.Debian.gz $doc/copyright \
            usr/share/bash-completion/completions/tilemint-cli usr/share/zsh/vendor-completions/_tilemint-cli \
            usr/share/fish/vendor_completions.d/tilemint-cli.fish
        files_below samples | sed "s|^|$doc/examples/samples/|"
    } | LC_ALL=C sort >"$work/deb-expected"
    files_below "$root" >"$work/deb-files"
    check "the .deb holds the program, the man page, the completions, the docs and the samples" \
        same_file "$work/deb-files" "$work/deb-expected"

    check "tilemint-cli --version from the .deb" \
        same_text "$("$root/usr/bin/tilemint-cli" --version)" "tilemint-cli $version"
    "$root/usr/bin/tilemint-cli" --quiet "$root/$doc/examples/samples/Storm.jpg" "$work/Storm.ico" || true
    check "tilemint-cli from the .deb converts a shipped sample" size_is "$work/Storm.ico" 325638
    "$root/usr/bin/tilemint-cli" --quiet --color-manage "$root/$doc/examples/samples/Storm.jpg" "$work/managed.ico" || true
    check "tilemint-cli --color-manage from the .deb leaves an untagged sample's icon as it is" \
        same_file "$work/managed.ico" "$work/Storm.ico"

    bash -c ". '$root/usr/share/bash-completion/completions/tilemint-cli' && complete -p tilemint-cli" \
        >"$work/bash-complete" 2>&1 || true
    check "bash loads the packaged completion" has_text "$work/bash-complete" "_tilemint_cli"

    man=$root/usr/share/man/man1/tilemint-cli.1.gz
    check "the man page is gzipped as Debian's tools do" debian_gzip "$man"
    MANWIDTH=80 man --warnings=w -l "$man" >"$work/man.txt" 2>"$work/man-warnings" || true
    check "man renders the page without warnings" is_empty "$work/man-warnings"
    check "the page names tilemint-cli" has_text "$work/man.txt" "tilemint-cli - turn folders"
    check "the page tells the exit status" has_line "$work/man.txt" "EXIT STATUS"

    check "the README is gzipped as Debian's tools do" debian_gzip "$root/$doc/README.md.gz"
    check "the changelog names this version" \
        same_text "$(gzip -dc "$root/$doc/changelog.Debian.gz" | head -n 1)" \
        "tilemint ($version-1) unstable; urgency=medium"
    copyright=$root/$doc/copyright
    check "copyright is machine-readable" \
        has_line "$copyright" "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
    check "copyright carries the project's licence" has_line "$copyright" " Permission is hereby granted, free of charge, to any person obtaining a copy"
    check "copyright names the samples' licence" has_line "$copyright" "License: GPL-2+"
}

check_zip() {
    name=Tilemint-$version-win64
    zip=$work/windows/$name.zip
    check "the .zip is named for the version and Windows x64" test -f "$zip"
    [ -f "$zip" ] || return 0

    mkdir "$work/zip"
    (cd "$work/zip" && cmake -E tar xf "$zip")
    window=no
    if cmake --build "$windows" --target help | grep -qx 'Tilemint: phony'; then window=yes; fi
    {
        printf '%s\n' README.md README.txt LICENSE.txt tilemint-cli.exe samples/GPL-2.txt
        # The window, where the build has it, and the README's screenshots.
        if [ "$window" = yes ]; then echo Tilemint.exe; fi
        ls docs/*.png
        files_below samples | sed 's|^|samples/|'
    } | LC_ALL=C sort >"$work/zip-expected"
    files_below "$work/zip/$name" >"$work/zip-files"
    check "the .zip holds the programs, the README, the licences and the samples" \
        same_file "$work/zip-files" "$work/zip-expected"

    readme=$work/zip/$name/README.txt
    check "README.txt has Windows's line ends, every one" crlf_only "$readme"
    check "README.txt opens with UTF-8's byte order mark, for Notepad" \
        same_text "$(od -An -tx1 -N3 "$readme" | tr -d ' ')" efbbbf
    check "README.txt names the version" has_text "$readme" "^.*Tilemint $version for Windows"
    check "README.txt is plain text, no Markdown" lacks_text "$readme" '```\|](\|\*\*'
    check "README.txt says only what applies on Windows" lacks_text "$readme" '\.deb\|apt \|ulimit\|SIG[A-Z]\|taskset\|cgroup\|/usr/\|\.sh\b'
    check "README.txt shows tilemint-cli.exe with Windows paths" has_text "$readme" 'tilemint-cli.exe D:\\Photos D:\\Icons'

    if [ "$window" = yes ]; then
        x86_64-w64-mingw32-objdump -p "$work/zip/$name/Tilemint.exe" >"$work/window-headers"
        check "Tilemint.exe is a program of the GUI subsystem" \
            grep -q '^Subsystem[[:space:]]*00000002' "$work/window-headers"
    fi
    for program in tilemint-cli.exe Tilemint.exe; do
        [ -f "$work/zip/$name/$program" ] || continue
        check "$program imports only the system's DLLs" imports_only_system_dlls "$work/zip/$name/$program"
    done
    sh tools/wine-run.sh --prefix "$prefix" "$work/zip/$name/tilemint-cli.exe" --version \
        >"$work/wine-version" 2>&1 || true
    check "tilemint-cli.exe --version from the .zip under Wine" \
        same_text "$(tr -d '\r' <"$work/wine-version")" "tilemint-cli $version"
    sh tools/wine-run.sh --prefix "$prefix" "$work/zip/$name/tilemint-cli.exe" '/?' >"$work/wine-help" 2>&1 || true
    check "tilemint-cli.exe /? from the .zip prints the help" has_text "$work/wine-help" "^Usage: tilemint-cli "
    sh tools/wine-run.sh --prefix "$prefix" "$work/zip/$name/tilemint-cli.exe" --quiet \
        "Z:$work/zip/$name/samples/Storm.jpg" "Z:$work/zip-Storm.ico" >"$work/wine-convert" 2>&1 || true
    check "tilemint-cli.exe from the .zip makes the .deb's icon of a shipped sample" \
        same_file "$work/zip-Storm.ico" "$work/Storm.ico"
}

sh tools/setup-linux.sh
cmake --build "$linux"
cmake --build "$windows"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$linux/CMakeCache.txt")
package "$linux" "$work/linux"
package "$windows" "$work/windows"
check_deb
check_zip

if [ "$failures" -gt 0 ]; then
    echo "test-packages: $failures of $checks checks failed" >&2
    exit 1
fi
echo "test-packages: all $checks checks hold"
