#!/bin/sh
# Runs the window host benchmark on a virtual X display of 1600 x 1200.
# Usage: bench/window_host_xvfb.sh build/bench/bench_window_host [seconds]
set -e
bench=${1:?path of bench_window_host}
shift
screen=99
while [ -e /tmp/.X11-unix/X$screen ] || [ -e /tmp/.X$screen-lock ]; do screen=$((screen + 1)); done
Xvfb :$screen -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
sleep 1
DISPLAY=:$screen "$bench" "$@"
