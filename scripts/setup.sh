#!/usr/bin/env bash
# Installs the Debian packages that a make goal needs, only those that are missing: as root
# directly, otherwise through sudo when it needs no password. Where it cannot install, it
# prints the command to run and fails.
#
#   scripts/setup.sh play      building and playing: the compiler, CMake, Ninja, libpng, SDL2
#   scripts/setup.sh package   and the tools that build and check the Debian package
#   scripts/setup.sh web       and emscripten and node, for the browser edition
#   scripts/setup.sh test      and the test and benchmark libraries, the validators of the
#                              desktop entry and metainfo, Xvfb; where the distribution has
#                              them, clang for fuzzing and what the browser edition's test
#                              needs (chromium, and firefox-esr for its second run)
set -euo pipefail

goal=${1:-test}
play=(build-essential cmake ninja-build pkg-config libpng-dev libsdl2-dev libx11-dev libxext-dev)
package=(dpkg-dev file lintian)
test=(libgtest-dev libgmock-dev libbenchmark-dev libexpat1-dev desktop-file-utils appstream xvfb)
# emscripten's node tools need acorn from node-acorn; terser minifies the page's scripts.
web=(emscripten node-acorn nodejs terser)
# For the clang builds, fuzz targets, the window's benchmarks and the browser test only:
# installed when the distribution has them.
optional=()
case "$goal" in
    play) required=("${play[@]}") ;;
    package) required=("${play[@]}" "${package[@]}") ;;
    web)
        required=("${play[@]}" "${web[@]}")
        optional=(npm chromium)
        ;;
    test)
        required=("${play[@]}" "${package[@]}" "${test[@]}")
        optional=(clang libclang-rt-14-dev xdotool "${web[@]}" npm chromium firefox-esr)
        ;;
    *)
        echo "usage: scripts/setup.sh play|package|web|test" >&2
        exit 2
        ;;
esac

if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "setup: no dpkg here; install these yourself: ${required[*]} ${optional[*]}" >&2
    exit 0
fi

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed' && return 0
    # node and npm from another source come under other package names
    case "$1" in
        nodejs) command -v node >/dev/null 2>&1 ;;
        npm) command -v npm >/dev/null 2>&1 ;;
        *) return 1 ;;
    esac
}

missing=()
for p in "${required[@]}"; do installed "$p" || missing+=("$p"); done
missingOptional=()
for p in "${optional[@]+"${optional[@]}"}"; do installed "$p" || missingOptional+=("$p"); done

if [ ${#missing[@]} -eq 0 ] && [ ${#missingOptional[@]} -eq 0 ]; then
    exit 0
fi

wanted=("${missing[@]+"${missing[@]}"}" "${missingOptional[@]+"${missingOptional[@]}"}")

if [ "$(id -u)" -eq 0 ]; then
    as_root=(env DEBIAN_FRONTEND=noninteractive)
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    as_root=(sudo -n env DEBIAN_FRONTEND=noninteractive)
else
    if [ ${#missing[@]} -eq 0 ]; then
        echo "setup: skipping ${missingOptional[*]} (for fuzzing, benchmarks and the browser edition):" \
             "not root, no sudo" >&2
        exit 0
    fi
    echo "setup: these packages are missing: ${wanted[*]}" >&2
    echo "setup: run as root:  apt-get install ${wanted[*]}" >&2
    exit 1
fi

echo "setup: installing ${wanted[*]}"
"${as_root[@]}" apt-get update -q >/dev/null
available=()
for p in "${missingOptional[@]+"${missingOptional[@]}"}"; do
    if apt-cache show "$p" >/dev/null 2>&1; then
        available+=("$p")
    else
        echo "setup: $p is not in this distribution; the builds that need it are skipped" >&2
    fi
done
toInstall=("${missing[@]+"${missing[@]}"}" "${available[@]+"${available[@]}"}")
if [ ${#toInstall[@]} -gt 0 ]; then
    log=$(mktemp)
    if ! "${as_root[@]}" apt-get install -y -q --no-install-recommends "${toInstall[@]}" \
        >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        exit 1
    fi
    rm -f "$log"
fi
