#!/usr/bin/env bash
# Runs the tests of the page's modules that need no browser (web/test/unit) under node.
set -euo pipefail
command -v node >/dev/null 2>&1 || { echo "SKIPPED: the page's unit tests: no node"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
exec node --test "$here"/unit/*.test.mjs
