#!/bin/sh
# Types keys into the window host at random moments (xdotool, under an Xvfb of its own) and
# checks that each one is in the trace, as a key the program took or as one it discarded.
#   scripts/window-key-stress.sh BUILD_DIR [KEYS]
set -eu
build=${1:?usage: window-key-stress.sh BUILD_DIR [KEYS]}
keys=${2:-3000}
work=$(mktemp -d)
trap 'kill "$game" "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
display=:$((90 + $$ % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
mkdir "$work/data"
DISPLAY=$display PC_DISPLAY=window PC_SOUND=off PC_TRACE="$work/trace" \
    PC_DRIVE_A="$work/data" "$build/bin/quizzatron" 2>"$work/err" &
game=$!
until DISPLAY=$display xdotool search --name quizzatron >/dev/null 2>&1; do sleep 0.1; done
window=$(DISPLAY=$display xdotool search --name quizzatron | head -1)
DISPLAY=$display xdotool windowfocus --sync "$window" 2>/dev/null || true
# Letters that spell no command, BS and ENTER; a pause of 0 to 30 ms before each key, so
# that keys meet every moment of the program: busy, drawing, draining, waiting.
sent=0
while [ "$sent" -lt "$keys" ]; do
    n=$(od -An -N2 -tu2 /dev/urandom | tr -d ' ')
    case $((n % 8)) in
        0) key=Return ;; 1) key=BackSpace ;; 2) key=b ;; 3) key=c ;; 4) key=d ;; *) key=e ;;
    esac
    DISPLAY=$display xdotool key --delay 0 "$key"
    sleep "0.0$((n % 31 / 10))$((n % 10))"
    sent=$((sent + 1))
done
sleep 2
kill -TERM "$game" 2>/dev/null || true
wait "$game" 2>/dev/null || true
taken=$(grep -c '^key ' "$work/trace" || true)
thrown=$(grep -c '^discarded ' "$work/trace" || true)
echo "sent $sent keys; the trace has $taken taken and $thrown discarded"
[ $((taken + thrown)) -eq "$sent" ]
