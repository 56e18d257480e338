#!/usr/bin/env bash
# Installs the Debian packages that the build needs, only those that are missing: as root
# directly, otherwise through sudo when it needs no password. Where it cannot install, it
# prints the command to run and fails. With --web (`make web`) the browser edition's
# compiler is required too.
set -euo pipefail

required=(build-essential cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libpng-dev libsdl2-dev)
# For the fuzzing builds, and for building and playing the browser edition in the tests
# (emscripten needs acorn from node-acorn): installed when the distribution has them.
optional=(clang libclang-rt-14-dev emscripten node-acorn nodejs npm chromium)
if [ "${1:-}" = "--web" ]; then
    required+=(emscripten node-acorn nodejs)
    optional=(clang libclang-rt-14-dev npm chromium)
fi

if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "setup: no dpkg here; install these yourself: ${required[*]} (and ${optional[*]})" >&2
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
for p in "${optional[@]}"; do installed "$p" || missingOptional+=("$p"); done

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
        echo "setup: skipping ${missingOptional[*]} (for fuzzing and the browser edition):" \
             "not root, no sudo" >&2
        exit 0
    fi
    echo "setup: these packages are missing: ${wanted[*]}" >&2
    echo "setup: run as root:  apt-get install ${wanted[*]}" >&2
    exit 1
fi

echo "setup: installing ${wanted[*]}"
"${as_root[@]}" apt-get update -q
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
    "${as_root[@]}" apt-get install -y -q --no-install-recommends "${toInstall[@]}"
fi
