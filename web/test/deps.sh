#!/usr/bin/env bash
# Installs puppeteer-core and axe-core from web/test's lock into WORK_FOLDER/node_modules,
# once per lock. Puppeteer drives the installed chromium and downloads no browser; axe-core
# checks the page against the accessibility rules. Exits 1 when npm cannot.
#   deps.sh WORK_FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$1
mkdir -p "$work"
if cmp -s "$here/package-lock.json" "$work/package-lock.json" &&
   [ -d "$work/node_modules/puppeteer-core" ] && [ -d "$work/node_modules/axe-core" ]; then
    exit 0
fi
cp "$here/package.json" "$here/package-lock.json" "$work/"
if ! (cd "$work" && npm ci --no-audit --no-fund --prefer-offline >npm.log 2>&1); then
    rm -f "$work/package-lock.json"
    echo "npm could not install the test's packages (see $work/npm.log)"
    exit 1
fi
