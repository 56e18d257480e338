#!/usr/bin/env bash
# Plays the browser edition in a headless browser: in Chromium, its screens compared with the
# native game's (browser.test.mjs), the teacher's workshop (workshop.test.mjs) and the page
# as an app (app.test.mjs); in Firefox ESR,
# through WebDriver BiDi, the page as an app. Skips, saying why, where the tools are missing.
#   run.sh WEB_FOLDER NATIVE_QUIZZATRON PROGRAM_DISK WORK_FOLDER [chromium|firefox]
set -euo pipefail

web=$1 native=$2 disk=$3 work=$4 kind=${5:-chromium}
here=$(cd "$(dirname "$0")" && pwd)

skip() {
    echo "SKIPPED: the browser edition's test in $kind: $*"
    exit 77
}

command -v emcc >/dev/null 2>&1 || skip "no emscripten (emcc) to build it"
command -v node >/dev/null 2>&1 || skip "no node"
command -v npm >/dev/null 2>&1 || skip "no npm"
if [ "$kind" = firefox ]; then
    browser=$(command -v firefox-esr || command -v firefox || true)
    [ -n "$browser" ] || skip "no firefox-esr"
    tests=("$here/app.test.mjs")
else
    browser=$(command -v chromium || command -v chromium-browser || true)
    [ -n "$browser" ] || skip "no chromium"
    tests=("$here/browser.test.mjs" "$here/workshop.test.mjs" "$here/app.test.mjs")
fi
[ -f "$web/quizzatron.wasm" ] || skip "it is not built in $web (make web builds it)"

why=$("$here/deps.sh" "$work") || skip "$why"

export QZ_WEB="$web" QZ_NATIVE="$native" QZ_DISK="$disk" QZ_WORK="$work" QZ_BROWSER="$browser" \
       QZ_BROWSER_KIND="$kind"
exec node --test --test-concurrency=1 --test-reporter=spec "${tests[@]}"
