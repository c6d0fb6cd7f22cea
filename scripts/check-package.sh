#!/usr/bin/env bash
# Checks the Debian package as a user meets it: lintian finds no error, the
# desktop entry is valid, apt installs it with its dependencies, the installed
# program starts under the headless X display and under a headless Wayland
# compositor (sway) and shows its bar, quits on request, and removing the package leaves none of its files behind.
# Usage: check-package.sh [path/to/tickwell_*.deb]   (root or sudo needed)
set -euo pipefail
cd "$(dirname "$0")/.."
deb=${1:-$(ls build/packages/tickwell_*_amd64.deb)}
deb=$(realpath "$deb")
sudo=""
[ "$(id -u)" = 0 ] || sudo="sudo"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "lintian:"
if ! lintian --fail-on error "$deb" > "$work/lintian" 2>&1; then
  grep -v 'root privileges' "$work/lintian"
  echo "lintian reports errors"
  exit 1
fi
grep -v 'root privileges' "$work/lintian" || true

# The Wayland desktop's library is declared.
dpkg-deb -f "$deb" Depends | grep -q 'libgtk-layer-shell0' || { echo "the package does not depend on libgtk-layer-shell0"; exit 1; }

dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/tickwell.desktop"
# The package's own files (not its folders), to find again after removal.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' > "$work/files"

echo "install:"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$deb" >/dev/null
[ -x /usr/bin/tickwell ] || { echo "/usr/bin/tickwell is missing after install"; exit 1; }

echo "start the installed program:"
mkdir -p "$work/home"
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" scripts/headless.sh --timeout 120 -- bash -c '
  tickwell & pid=$!
  for i in $(seq 1 120); do
    if xdotool search --onlyvisible --classname tickwell >/dev/null 2>&1; then
      echo "the bar is shown"; kill -TERM $pid; wait $pid || true; exit 0
    fi
    kill -0 $pid 2>/dev/null || { echo "the program ended before its bar was shown"; exit 1; }
    sleep 0.5
  done
  echo "no bar within a minute"; kill -KILL $pid; exit 1'

echo "start the installed program under sway:"
mkdir -p "$work/home-wayland"
HOME="$work/home-wayland" XDG_CONFIG_HOME="$work/home-wayland/.config" scripts/headless-sway.sh --timeout 120 -- bash -c '
  tickwell & pid=$!
  # Its bar reserves the top strip: the workspace starts below it.
  reserved() { swaymsg -r -t get_tree | grep -q "\"y\": 30,"; }
  for i in $(seq 1 120); do
    if reserved; then
      echo "the bar is shown"; kill -TERM $pid; wait $pid || true
      grep -q "desktop: Wayland" "$XDG_CONFIG_HOME/Tickwell/log.txt" || { echo "the log names no Wayland desktop"; exit 1; }
      exit 0
    fi
    kill -0 $pid 2>/dev/null || { echo "the program ended before its bar was shown"; exit 1; }
    sleep 0.5
  done
  echo "no bar within a minute"; kill -KILL $pid; exit 1'

echo "remove:"
DEBIAN_FRONTEND=noninteractive $sudo apt-get remove --purge -y -qq tickwell >/dev/null
left=0
while read -r f; do
  if [ -e "$f" ]; then echo "left behind: $f"; left=1; fi
done < "$work/files"
[ "$left" = 0 ] || exit 1
echo "package checked"
