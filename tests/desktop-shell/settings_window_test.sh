#!/usr/bin/env bash
# The settings window as the program shows it, on the display of
# scripts/headless.sh: a second launch opens it, and WebKitGTK draws the
# settings page in it (its background and its accent-coloured marks: the
# logo, the selected tab and the lit buttons), not an empty or error page.
# Usage: settings_window_test.sh path/to/tickwell [screenshot.png]
set -uo pipefail
exe=${1:?usage: settings_window_test.sh path/to/tickwell [screenshot.png]}
[ -n "${DISPLAY:-}" ] || { echo "needs a display (run under scripts/headless.sh)"; exit 1; }

work=$(mktemp -d)
shot=${2:-$work/settings.png}
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
pid=""
finish() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap finish EXIT
. "$(dirname "$0")/checks.sh"
use_loopback_endpoints "$work"

window_of() {  # the window of ours whose WM_WINDOW_ROLE is $1
  local w
  for w in $(xdotool search --pid "$pid" --name '' 2>/dev/null); do
    if xprop -id "$w" WM_WINDOW_ROLE 2>/dev/null | grep -q "= \"$1\""; then echo "$w"; return 0; fi
  done
  return 1
}
# Pixels of the shot in exactly the given colour.
pixels() { convert "$shot" -alpha off -fill black +opaque "$1" -fill white -opaque "$1" -format '%[fx:round(mean*w*h)]' info:; }

"$exe" &
pid=$!
for _ in $(seq 200); do window_of bar >/dev/null && break; sleep 0.1; done
timeout 10 "$exe"  # a second launch shows the running program's settings window
settings=""
for _ in $(seq 100); do
  settings=$(window_of settings) && viewable "$settings" && break
  sleep 0.1
done
[ -n "$settings" ] && viewable "$settings" || { echo "FAILED: the settings window was not shown"; exit 1; }

# The page draws once its answers are in: wait for the accent colour.
accent=0 page=0
for _ in $(seq 100); do
  import -silent -window "$settings" "$shot" 2>/dev/null || { sleep 0.1; continue; }
  accent=$(pixels '#0EABE2')
  ((accent > 2000)) && break
  sleep 0.1
done
page=$(pixels '#16191F')
size=$(identify -format '%w %h' "$shot")
read -r w h <<<"$size"
echo "settings window ${w}x${h}: $accent accent pixels, $page page-background pixels"
failures=0
((accent > 2000)) || { echo "FAILED: the settings page's accent marks are missing"; failures=1; }
((page * 3 > w * h)) || { echo "FAILED: the settings page's background does not fill the window"; failures=1; }
((failures == 0)) && echo "ok: WebKitGTK draws the settings page"
exit "$failures"
