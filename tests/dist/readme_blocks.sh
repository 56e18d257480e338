#!/bin/bash
# Runs every command block of the README as a reader would, so that none breaks unseen.
#
#   readme_blocks.sh SOURCE BUILD WORK
#
# A block runs in the source folder (BUILD is its build/), with HOME a fresh folder of WORK
# and stdin /dev/null, under bash with pipefail; any command that fails fails the test. The
# comment line `<!-- test: ... -->` before a block says how it runs otherwise:
#   skip: WHY         it is not run, and WHY is said (too long, the network, a server)
#   installed         in a folder of its own, with the programs installed by the blocks
#                     before it (PATH, and /usr/share/ read as the scratch root's)
#   fresh             in a copy of the source without its build trees
#   window            with an X server of its own and PC_DISPLAY=window
#   keys=FILE         with PC_KEYS=tests/dist/FILE, for the programs it starts
#   status=N          a command may also end with status N (124: no key came)
# What needs root is done in the scratch root WORK/root instead: `sudo apt install ./F.deb`
# unpacks the package there, `sudo cmake --install` installs with DESTDIR.
set -u
source=$(cd "$1" && pwd) build=$(cd "$2" && pwd) work=$3
rm -rf "$work"
mkdir -p "$work/home" "$work/root" "$work/installed" "$work/blocks"
root=$(cd "$work/root" && pwd)

awk -v dir="$work/blocks" '
  /^<!-- test: .* -->$/ { marker = $0; sub(/^<!-- test: /, "", marker); sub(/ -->$/, "", marker); next }
  /^    / && (inBlock || blankBefore) {
    if (!inBlock) {
      n++; inBlock = 1; f = sprintf("%s/%02d", dir, n)
      print marker > (f ".how"); print NR > (f ".line"); marker = ""
    }
    print substr($0, 5) > (f ".sh"); blankBefore = 0; next
  }
  { inBlock = 0; blankBefore = ($0 ~ /^$/); if ($0 !~ /^$/) marker = "" }
' "$source/README.md"

display=""
xvfb=""
startX() {
  [ -n "$display" ] && return 0
  command -v Xvfb >/dev/null || return 1
  for n in $(seq 150 190); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
    Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do
      [ -e /tmp/.X11-unix/X$n ] && { display=:$n; return 0; }
      kill -0 $xvfb 2>/dev/null || break
      sleep 0.05
    done
    kill $xvfb 2>/dev/null
  done
  return 1
}
trap '[ -n "$xvfb" ] && kill $xvfb 2>/dev/null' EXIT

failed=0
for how in "$work"/blocks/*.how; do
  block=${how%.how}
  line=$(cat "$block.line")
  options=$(cat "$how")
  case $options in
    skip:*) echo "README line $line: skipped:${options#skip:}"; continue ;;
  esac
  cwd=$source status=0 keys="" window=""
  IFS=', ' read -r -a words <<<"$options"
  for word in "${words[@]}"; do
    case $word in
      installed) cwd=$work/installed ;;
      fresh)
        cwd=$work/fresh
        if [ ! -d "$cwd" ]; then
          mkdir -p "$cwd"
          tar -C "$source" --exclude='./build*' --exclude=./.git --exclude=./found -cf - . |
            tar -C "$cwd" -xf -
        fi ;;
      window) window=yes ;;
      keys=*) keys=$source/tests/dist/${word#keys=} ;;
      status=*) status=${word#status=} ;;
      "") ;;
      *) echo "README line $line: unknown test option \"$word\""; failed=1; continue 2 ;;
    esac
  done
  script=$(sed -e 's|sudo apt install \(\./[^ ]*\.deb\)|dpkg-deb -x \1 "$QZ_ROOT"|' \
               -e 's|sudo cmake --install|DESTDIR="$QZ_ROOT" cmake --install|' \
               -e 's|/usr/share/|$QZ_ROOT/usr/share/|g' \
               -e 's|\([ =/]\)DIR/|\1build/|g' "$block.sh")
  env=(HOME="$work/home" PATH="$root/usr/bin:$root/usr/local/bin:$PATH" QZ_ROOT="$root"
       TERM=dumb LANG=C.UTF-8 PC_SOUND=off)
  if [ -n "$window" ]; then
    if ! startX; then echo "README line $line: skipped: no Xvfb for its window"; continue; fi
    env+=(DISPLAY="$display" PC_DISPLAY=window)
  fi
  [ -n "$keys" ] && env+=(PC_KEYS="$keys")
  echo "README line $line: running ($options)"
  if ! (cd "$cwd" && env -i "${env[@]}" bash -c "set -o pipefail
trap 'rc=\$?; [ \$rc = $status ] || { echo \"status \$rc: \$BASH_COMMAND\"; exit \$rc; }' ERR
$script
exit 0" </dev/null >"$block.out" 2>&1); then
    echo "README line $line: FAILED:"
    sed 's/^/    /' "$block.sh"
    echo "  output:"
    sed 's/^/    /' "$block.out"
    failed=1
  fi
done
exit $failed
