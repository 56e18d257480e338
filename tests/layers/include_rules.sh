#!/bin/sh
# The include rules of HACKING.md, read from the sources under $1: the devices include only the
# devices; shared/ includes the devices and itself; a host folder includes no other host's;
# the game and the copier include the devices and the programs' entry, never a host and never
# each other. Each include that breaks a rule is named; the status is 1 when there is one.
root=${1:?usage: include_rules.sh SOURCE_FOLDER}
cd "$root" || exit 2
found=0

# check FOLDER ALLOWED RULE: every quoted include of FOLDER's files must match ALLOWED (an
# extended regular expression over the included path).
check() {
    [ -d "$1" ] || return 0
    bad=$(find "$1" -name '*.cpp' -o -name '*.h' | sort | xargs -r grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' |
        sed -E 's/^([^:]*:[0-9]+):[^"]*"([^"]*)".*/\1 \2/' | grep -vE " ($2)\$")
    if [ -n "$bad" ]; then
        printf '%s\n' "$bad" | while read -r at path; do echo "$at: includes $path: $3"; done
        found=1
    fi
}

check pc/devices 'pc/devices/.*' 'the devices include only the devices'
check pc/hosts/shared 'pc/devices/.*|pc/hosts/shared/.*' 'shared/ includes only the devices and shared/'
for host in pc/hosts/*/; do
    host=${host%/}
    [ "$host" = pc/hosts/shared ] && continue
    check "$host" "pc/devices/.*|pc/hosts/shared/.*|$host/.*|pc/[^/]*\\.h" \
        'a host includes the devices, shared/ and its own folder, never another host'
done
check game 'game/.*|pc/devices/.*|pc/run\.h' 'the game includes no host and not the copier'
check copier 'copier/.*|pc/devices/.*|pc/run\.h' 'the copier includes no host and not the game'
exit $found
