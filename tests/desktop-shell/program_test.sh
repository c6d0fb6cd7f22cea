#!/usr/bin/env bash
# The program as a user starts it, on the display of scripts/headless.sh:
# its first bar is a dock window, a second launch ends at once and shows the
# running program's settings window, and ending the session ends it cleanly.
# Usage: program_test.sh path/to/tickwell
set -uo pipefail
exe=${1:?usage: program_test.sh path/to/tickwell}
[ -n "${DISPLAY:-}" ] || { echo "needs a display (run under scripts/headless.sh)"; exit 1; }

work=$(mktemp -d)
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
# A returning user: the first start's welcome was answered, so the settings
# window stays hidden until asked for.
mkdir -p "$XDG_CONFIG_HOME/Tickwell"
echo '{"reportsAsked": true}' >"$XDG_CONFIG_HOME/Tickwell/settings.json"
pid=""
finish() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap finish EXIT
. "$(dirname "$0")/checks.sh"
use_loopback_endpoints "$work"

# The window of ours whose WM_WINDOW_ROLE is $1.
window_of() {
  local w
  for w in $(xdotool search --pid "$pid" --name '' 2>/dev/null) $(xdotool search --name 'Tickwell' 2>/dev/null); do
    if xprop -id "$w" WM_WINDOW_ROLE 2>/dev/null | grep -q "= \"$1\""; then echo "$w"; return 0; fi
  done
  return 1
}

"$exe" &
pid=$!

bar_shown() { bar=$(window_of bar) && viewable "$bar"; }
check "the first bar is shown" wait_until 20 bar_shown
bar=$(window_of bar || true)
check "the first bar is a dock window" bash -c "xprop -id '$bar' _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DOCK"
check "the first bar stays above other windows" bash -c "xprop -id '$bar' _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE"
settings=$(window_of settings || true)
check "the settings window exists, hidden" bash -c "[ -n '$settings' ] && ! xwininfo -id '$settings' | grep -q IsViewable"

start=$SECONDS
timeout 10 "$exe"
second=$?
took=$((SECONDS - start))
check "a second launch ends at once with status 0 (status $second, ${took} s)" test "$second" = 0 -a "$took" -le 5
check "the running program is still there" kill -0 "$pid"
settings_shown() { viewable "$settings"; }
check "the second launch shows the settings window" wait_until 10 settings_shown

log="$XDG_CONFIG_HOME/Tickwell/log.txt"
check "one start line in the log (the second launch wrote none)" test "$(grep -c '^---- start' "$log")" = 1

kill -TERM "$pid"
wait "$pid"
status=$?
pid=""
check "ending the session ends the program cleanly" test "$status" = 0

((failures == 0))
