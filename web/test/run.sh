#!/usr/bin/env bash
# Plays the browser edition in headless Chromium and compares its screens with the native
# game's (browser.test.mjs). Skips, saying why, where the tools are missing.
#   run.sh WEB_FOLDER NATIVE_QUIZZATRON PROGRAM_DISK WORK_FOLDER
set -euo pipefail

skip() {
    echo "SKIPPED: the browser edition's test: $*"
    exit 77
}

web=$1 native=$2 disk=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)

command -v emcc >/dev/null 2>&1 || skip "no emscripten (emcc) to build it"
command -v node >/dev/null 2>&1 || skip "no node"
command -v npm >/dev/null 2>&1 || skip "no npm"
browser=$(command -v chromium || command -v chromium-browser || true)
[ -n "$browser" ] || skip "no chromium"
[ -f "$web/quizzatron.wasm" ] || skip "it is not built in $web (make web builds it)"

why=$("$here/deps.sh" "$work") || skip "$why"

export QZ_WEB="$web" QZ_NATIVE="$native" QZ_DISK="$disk" QZ_WORK="$work" QZ_BROWSER="$browser"
exec node --test --test-reporter=spec "$here/browser.test.mjs" "$here/workshop.test.mjs"
