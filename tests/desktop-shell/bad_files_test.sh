#!/usr/bin/env bash
# The program started with each stored file spoilt, one kind of damage per
# start: empty, cut short, binary garbage, 100 MB, JSON of the wrong types, a
# folder in its place, no read permission. Each time the first bar is shown,
# every spoilt file gets one log line naming it, and no file is changed.
# Runs on the display of scripts/headless.sh.
# Usage: bad_files_test.sh path/to/tickwell
set -uo pipefail
exe=${1:?usage: bad_files_test.sh path/to/tickwell}
[ -n "${DISPLAY:-}" ] || { echo "needs a display (run under scripts/headless.sh)"; exit 1; }

work=$(mktemp -d)
pid=""
finish() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; fi
  chmod -R u+rwX "$work" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
. "$(dirname "$0")/checks.sh"
use_loopback_endpoints "$work"

# Whole documents of each file, to spoil.
good_settings='{"position": "top", "volume": 35, "lines": [{"size": 14}]}'
good_lines='[{"line":1,"name":"Majors","mk":"CR","syms":["BTC","ETH"],"parts":[],"names":{},"alerts":[],"both":false}]'
good_studio='{"decks":[{"name":"Majors","mk":"CR","syms":["BTC","ETH"]}]}'
good_alerts='{"time":"2027-01-15T08:00:00+09:00","key":"1|a|BTC","line":1,"mk":"CR","ccy":"USD","deck":"Majors","sym":"BTC"}
{"time":"2027-01-15T08:05:00+09:00","key":"1|b|ETH","line":1,"mk":"CR","ccy":"USD","deck":"Majors","sym":"ETH"}'
good_once='{"1|a|BTC":true}'
declare -A good=([settings.json]=$good_settings [lines.json]=$good_lines [studio.json]=$good_studio
                 [alerts.jsonl]=$good_alerts [alerts-once.json]=$good_once)
declare -A wrong=([settings.json]='[1, 2, 3]' [lines.json]='{"line": 1, "mk": "CR"}' [studio.json]='[]'
                  [alerts.jsonl]=$'[1]\n"text"\n{"time": 5, "line": "one"}' [alerts-once.json]='["1|a|BTC"]')
files=(settings.json lines.json studio.json alerts.jsonl alerts-once.json)

spoil() {  # spoil KIND FILE
  local f=$data/$2
  case "$1" in
    empty) : >"$f" ;;
    truncated) printf '%s' "${good[$2]}" | head -c $((${#good[$2]} * 2 / 3)) >"$f" ;;
    garbage) head -c 4096 /dev/urandom >"$f" ;;
    huge) truncate -s 100M "$f" ;;
    wrong-types) printf '%s\n' "${wrong[$2]}" >"$f" ;;
    folder) mkdir "$f" && echo keep >"$f/inside" ;;
    unreadable) printf '%s\n' "${good[$2]}" >"$f" && chmod 000 "$f" ;;
  esac
}
state() {  # what a file is: its kind, mode and content hash (or its folder listing)
  local f=$data/$1
  if [ -d "$f" ]; then echo "folder $(ls -A "$f" | tr '\n' ' ')"; else echo "$(stat -c '%a %s' "$f") $(sha256sum <"$f")"; fi
}
# Every kind of damage gets its log line, but emptiness where it means "none
# yet": an empty alert log holds no records, an empty studio document is no
# document (and the backend hands the studio's text on without judging its
# content beyond "a JSON object").
expects_line() {  # expects_line KIND FILE
  [ "$1" = empty ] && [ "$2" = alerts.jsonl ] && return 1
  [ "$1" = empty ] && [ "$2" = studio.json ] && return 1
  return 0
}
# An empty studio document is none: a studio opened on it begins a new one
# and publishes its slots, so those two files may be written anew, as whole
# JSON documents.
may_be_replaced() {  # may_be_replaced KIND FILE
  [ "$1" = empty ] && { [ "$2" = studio.json ] || [ "$2" = lines.json ]; }
}
whole_json() { node -e 'JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"))' "$data/$1" 2>/dev/null; }

# Root reads any file: the start with unreadable files drops that power.
run() {
  if [ "$(id -u)" = 0 ] && [ "$kind" = unreadable ]; then
    setpriv --bounding-set=-dac_override,-dac_read_search -- "$exe" &
  else
    "$exe" &
  fi
  pid=$!
}

window_of() {
  local w
  for w in $(xdotool search --pid "$pid" --name '' 2>/dev/null); do
    if xprop -id "$w" WM_WINDOW_ROLE 2>/dev/null | grep -q "= \"$1\""; then echo "$w"; return 0; fi
  done
  return 1
}
bar_shown() { local bar; bar=$(window_of bar) && viewable "$bar"; }

for kind in empty truncated garbage huge wrong-types folder unreadable; do
  echo "== $kind"
  home=$work/$kind
  export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
  export XDG_RUNTIME_DIR="$home/run"
  mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
  data=$XDG_CONFIG_HOME/Tickwell
  mkdir -p "$data"
  declare -A before=()
  for f in "${files[@]}"; do
    spoil "$kind" "$f"
    before[$f]=$(state "$f")
  done

  run
  check "$kind: the first bar is shown" wait_until 30 bar_shown
  check "$kind: the program is still running" kill -0 "$pid"
  sleep 2  # the start sequence's later steps
  kill -TERM "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=""

  log=$data/log.txt
  for f in "${files[@]}"; do
    if may_be_replaced "$kind" "$f" && [ "$(state "$f")" != "${before[$f]}" ]; then
      check "$kind: $f is written anew as a whole document" whole_json "$f"
    else
      check "$kind: $f is left as it was" test "$(state "$f")" = "${before[$f]}"
    fi
    lines=$(grep -c -F "$f: " "$log" 2>/dev/null)
    if expects_line "$kind" "$f"; then
      check "$kind: one log line names $f ($lines)" test "$lines" = 1
    else
      check "$kind: no log line names $f ($lines)" test "$lines" = 0
    fi
  done
  grep -E 'settings.json: |lines.json: |studio.json: |alerts.jsonl: |alerts-once.json: ' "$log" | sed 's/^/  log: /'
done

((failures == 0))
