#!/usr/bin/env bash
# A screenshot of the studio window in the real program (WebKitGTK) on a
# throw-away X display: starts Tickwell with a small studio document,
# clicks the bar's studio button and captures the screen.
#
# Usage: tools/studio_webkit_shot.sh [SCREENSHOT.png]
#   TICKWELL_SHOT_FIRST_START=1  no studio document: the studio as a new user first meets it
#   TICKWELL_SHOT_SIZE=WxH       the studio window resized to W x H before the capture
#   TICKWELL_SHOT_CLICK="X Y"    a click at that screen point before the capture (opens a drop-down list)
#   TICKWELL_ENDPOINTS=FILE      passed on, e.g. to a loopback market
# Needs build/tickwell (scripts/build.sh release tickwell).
set -uo pipefail
cd "$(dirname "$0")/.."
shot=${1:-$PWD/build/studio-webkit.png}
program=${TICKWELL_PROGRAM:-$PWD/build/tickwell}

if [ -z "${TICKWELL_SHOT_INNER:-}" ]; then
  [ -x "$program" ] || { echo "missing $program: scripts/build.sh release tickwell" >&2; exit 2; }
  TICKWELL_SHOT_INNER=1 exec scripts/headless.sh -- "$0" "$shot"
fi

home=$(mktemp -d)
mkdir -p "$home/.config/Tickwell"
# Two crypto decks, one with an alert; one deck on line 2, so that the bar
# keeps one line and its tool buttons sit side by side.
[ -n "${TICKWELL_SHOT_FIRST_START:-}" ] || cat >"$home/.config/Tickwell/studio.json" <<'JSON'
{"comps":[{"id":"c1","mk":"CR","k":"lead","nm":"Top 10 · Most active","skip":[],"by":"amt","n":10,"cat":"All","set":"USD","ex":"Coinbase","stable":"Leave out"},{"id":"c2","mk":"CR","k":"pick","nm":"My coins","skip":[],"set":"USD","ex":"Coinbase","cat":"All","list":["BTC","ETH","SOL"]},{"id":"c3","mk":"CR","k":"rule","nm":"Big movers","skip":[],"set":"USD","ex":"Coinbase","cat":"All","by":"amt","n":10,"stable":"Leave out","conds":[{"m":"chg","op":"≥","v":1}]}],"decks":[{"id":"d1","mk":"CR","nm":"Majors","comps":["c1"],"alerts":[],"xsame":"Merge"},{"id":"d2","mk":"CR","nm":"Watchlist","comps":["c2"],"alerts":[{"who":"BTC","c":"up","v":97970,"grade":2,"freq":"Once per 15 min","ch":"Toast + sound","exp":"Never","until":"","made":1797334741722,"id":"amxomp6fu0","off":false}],"xsame":"Merge"}],"tickers":[{"lines":[null,"d1",null],"pos":"Top","set":{}}],"hold":{"EQ":[],"CR":[]},"sel":{"EQ":null,"CR":"c3","IX":null,"NW":null},"deck":{"EQ":null,"CR":"d2","IX":null,"NW":null},"mk":"CR","conn":{"brokers":[],"cr":["Coinbase"],"news":[],"ixs":[],"ai":[]},"xreq":[],"myFeeds":[]}
JSON

HOME=$home XDG_CONFIG_HOME=$home/.config NO_AT_BRIDGE=1 "$program" >"$home/out.log" 2>&1 &
pid=$!
sleep 8 # start-up and the bar's placement
# The studio button: the second tool button, left of the 22-pixel grip at the
# first bar's right end. The tool zone takes the mouse once the pointer rests on it.
width=$(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1]; exit }')
xdotool mousemove $((width - 22 - 9)) 15
sleep 1
xdotool click 1
# The window appears first; the page then needs a while to start, longer on
# a busy machine (TICKWELL_SHOT_SETTLE seconds, 15 unless given).
found=""
for _ in $(seq 30); do
  found=$(xdotool search --name "^Tickwell Studio$" 2>/dev/null | head -1)
  [ -n "$found" ] && break
  sleep 1
done
if [ -n "$found" ] && [ -n "${TICKWELL_SHOT_SIZE:-}" ]; then
  xdotool windowsize "$found" "${TICKWELL_SHOT_SIZE%x*}" "${TICKWELL_SHOT_SIZE#*x}"
  xdotool windowmove "$found" 0 60
fi
sleep "${TICKWELL_SHOT_SETTLE:-15}"
if [ -n "${TICKWELL_SHOT_CLICK:-}" ]; then
  # shellcheck disable=SC2086 # two numbers
  xdotool mousemove ${TICKWELL_SHOT_CLICK} click 1
  sleep 2
fi
import -window root "$shot" 2>/dev/null
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
rm -rf "$home"
if [ -z "$found" ]; then
  echo "the studio window did not open" >&2
  exit 1
fi
echo "screenshot: $shot"
