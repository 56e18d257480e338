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
# that keys meet every moment of the program: busy, drawing, draining, waiting. Among them
# the orderings that once lost a key: a key read from its event (ENTER, ESC, BS) with the
# next one in the same instant, the keypad (xdotool toggles NumLock around it, so that the
# window's NumLock and the server's differ), and a character outside the keyboard map,
# which comes as text with no key event of its own.
sent=0
outside=0
while [ "$sent" -lt "$keys" ]; do
    n=$(od -An -N2 -tu2 /dev/urandom | tr -d ' ')
    case $((n % 16)) in
        0 | 1) set -- Return ;; 2) set -- BackSpace ;; 3) set -- b ;; 4) set -- c ;;
        5) set -- d ;; 6 | 7) set -- e ;;
        8) set -- Return e ;; 9) set -- Escape d ;; 10) set -- BackSpace c ;;
        11) set -- KP_8 ;; 12) set -- KP_4 ;; 13) set -- KP_Up ;;
        14) set -- eacute ;; *) set -- Return eacute ;;
    esac
    delay=0
    case "$*" in *eacute) outside=$((outside + 1)) delay=12 ;; esac
    DISPLAY=$display xdotool key --delay "$delay" "$@"
    sleep "0.0$((n / 16 % 31 / 10))$((n / 16 % 10))"
    sent=$((sent + $#))
done
sleep 2
kill -TERM "$game" 2>/dev/null || true
wait "$game" 2>/dev/null || true
taken=$(grep -c '^key ' "$work/trace" || true)
thrown=$(grep -c '^discarded ' "$work/trace" || true)
echo "sent $sent keys; the trace has $taken taken, $thrown discarded, $((sent - taken - thrown)) lost"
# xdotool types a character outside the map by adding it to the map for a moment: a program
# busy longer than that finds no character on the key (any SDL program does), so those are
# counted apart and only the keys of the map must all arrive.
arrived=$(grep -c '^\(key\|discarded\) <CODE:233>$' "$work/trace" || true)
echo "of them $outside outside the keyboard map, $arrived of which arrived"
[ $((taken + thrown - arrived)) -eq $((sent - outside)) ]
