#!/usr/bin/env bash
# Page benchmark in the real program: the CPU of the whole Tickwell process
# tree (the program, WebKit's web and network processes) while the bar's
# three lines scroll, under WebKitGTK on a throw-away X display; also leaves
# a screenshot of the bar.
#
# Usage: [MOTION=still] bench/pages_scroll_webkit.sh [SECONDS] [SCREENSHOT.png]
# Runs itself under scripts/headless.sh; needs build/tickwell.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shot=${2:-$PWD/build/bar-webkit.png}
program=${TICKWELL_PROGRAM:-$PWD/build/tickwell}

if [ -z "${TICKWELL_BENCH_INNER:-}" ]; then
  [ -x "$program" ] || { echo "missing $program: scripts/build.sh release tickwell" >&2; exit 2; }
  TICKWELL_BENCH_INNER=1 exec scripts/headless.sh -- "$0" "$seconds" "$shot"
fi

home=$(mktemp -d)
mkdir -p "$home/.config/Tickwell"
# Three crypto decks on the first bar's three slots.
cat >"$home/.config/Tickwell/lines.json" <<'JSON'
[{"line":1,"name":"Majors","mk":"CR","syms":["BTC","ETH","SOL","XRP","BNB","DOGE","ADA","LINK","AVAX","DOT"],"parts":[],"names":{},"alerts":[],"both":false},
 {"line":2,"name":"Second","mk":"CR","syms":["ETH","AVAX","DOT","LINK","SOL","XRP"],"parts":[],"names":{},"alerts":[],"both":false},
 {"line":3,"name":"Third","mk":"CR","syms":["DOGE","ADA","SOL","BTC","BNB"],"parts":[],"names":{},"alerts":[],"both":false}]
JSON

# MOTION=still gives the baseline: the same program and lines, standing still.
if [ -n "${MOTION:-}" ]; then
  printf '{"lines":[{"motion":"%s"},{"motion":"%s"},{"motion":"%s"}]}\n' "$MOTION" "$MOTION" "$MOTION" \
    >"$home/.config/Tickwell/settings.json"
fi

HOME=$home XDG_CONFIG_HOME=$home/.config NO_AT_BRIDGE=1 "$program" >"$home/out.log" 2>&1 &
pid=$!

# utime+stime (clock ticks) of a process and all its descendants.
tree_ticks() {
  local root=$1
  ps -e -o pid=,ppid= >"$home/ps.txt"
  local pids=("$root") frontier=("$root") next
  while ((${#frontier[@]})); do
    next=()
    for p in "${frontier[@]}"; do
      while read -r c pp; do [ "$pp" = "$p" ] && next+=("$c"); done <"$home/ps.txt"
    done
    pids+=("${next[@]}")
    frontier=("${next[@]}")
  done
  local total=0
  for p in "${pids[@]}"; do
    [ -r "/proc/$p/stat" ] || continue
    read -r -a f < <(sed 's/.*) //' "/proc/$p/stat")
    total=$((total + f[11] + f[12]))
  done
  echo "$total ${#pids[@]}"
}

sleep 8  # start-up, first placement, the pages' first layout
read -r t0 _ < <(tree_ticks "$pid")
start=$(date +%s.%N)
sleep "$seconds"
read -r t1 n < <(tree_ticks "$pid")
end=$(date +%s.%N)
import -window root "$shot" 2>/dev/null
hz=$(getconf CLK_TCK)
awk -v a="$t0" -v b="$t1" -v s="$start" -v e="$end" -v hz="$hz" -v n="$n" -v shot="$shot" -v motion="${MOTION:-scroll}" 'BEGIN {
  w = e - s
  printf "{\n  \"browser\": \"WebKitGTK under Xvfb (the program)\",\n  \"motion\": \"%s\",\n  \"seconds\": %.1f,\n  \"processes\": %d,\n  \"cpuPercentOfOneCore\": %.2f,\n  \"screenshot\": \"%s\"\n}\n", motion, w, n, (b - a) / hz / w * 100, shot
}'
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
rm -rf "$home"
