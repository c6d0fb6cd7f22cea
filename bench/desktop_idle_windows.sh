#!/usr/bin/env bash
# The program's CPU while it sits still (every line's motion "still") on a
# desktop with many other top-level windows: what the 15 ms and 120 ms
# watchers cost when each of their questions about the screen is answered.
# Runs one or more builds of the program in turn, alternating, on the same
# throw-away X display, so their figures can be compared as ratios.
#
# Usage: bench/desktop_idle_windows.sh [SECONDS] [WINDOWS] [ROUNDS] [PROGRAM...]
#   default: 30 s per measurement, 50 windows, 2 rounds, build/tickwell
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
windows=${2:-50}
rounds=${3:-2}
shift 3 2>/dev/null || shift $#
programs=("$@")
((${#programs[@]})) || programs=("$PWD/build/tickwell")

if [ -z "${TICKWELL_BENCH_INNER:-}" ]; then
  for p in "${programs[@]}"; do [ -x "$p" ] || { echo "missing $p: scripts/build.sh release tickwell" >&2; exit 2; }; done
  TICKWELL_BENCH_INNER=1 exec scripts/headless.sh -- "$0" "$seconds" "$windows" "$rounds" "${programs[@]}"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Other programs' windows: plain top-level windows, mapped, each with a title.
cat >"$work/windows.c" <<'C'
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
int main(int argc, char** argv) {
  int n = argc > 1 ? atoi(argv[1]) : 50;
  Display* d = XOpenDisplay(NULL);
  if (!d) return 1;
  for (int i = 0; i < n; ++i) {
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 40 + i * 7, 120 + i * 5, 400, 300, 0, 0, 0xffffff);
    char title[32];
    snprintf(title, sizeof title, "other %d", i);
    XStoreName(d, w, title);
    XMapWindow(d, w);
  }
  XSync(d, False);
  printf("ready\n");
  fflush(stdout);
  for (;;) pause();
}
C
cc -O1 -o "$work/windows" "$work/windows.c" -lX11 || exit 1
"$work/windows" "$windows" >"$work/windows.log" &
others=$!
until grep -q ready "$work/windows.log" 2>/dev/null; do sleep 0.05; done

ticks() { read -r -a f < <(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null) && echo $((f[11] + f[12])); }
hz=$(getconf CLK_TCK)

measure() {  # measure PROGRAM → percent of one core of the program's own process
  local program=$1 home pid t0 t1 s e
  home=$(mktemp -d "$work/home.XXXX")
  mkdir -p "$home/.config/Tickwell"
  cat >"$home/.config/Tickwell/lines.json" <<'JSON'
[{"line":1,"name":"Majors","mk":"CR","syms":["BTC","ETH","SOL","XRP","BNB","DOGE","ADA","LINK","AVAX","DOT"],"parts":[],"names":{},"alerts":[],"both":false},
 {"line":2,"name":"Second","mk":"CR","syms":["ETH","AVAX","DOT","LINK","SOL","XRP"],"parts":[],"names":{},"alerts":[],"both":false},
 {"line":3,"name":"Third","mk":"CR","syms":["DOGE","ADA","SOL","BTC","BNB"],"parts":[],"names":{},"alerts":[],"both":false}]
JSON
  echo '{"reportsAsked":true,"lines":[{"motion":"still"},{"motion":"still"},{"motion":"still"}]}' >"$home/.config/Tickwell/settings.json"
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
    NO_AT_BRIDGE=1 "$program" >"$home/out.log" 2>&1 &
  pid=$!
  sleep 8  # start-up and the pages' first layout
  t0=$(ticks "$pid"); s=$(date +%s.%N)
  sleep "$seconds"
  t1=$(ticks "$pid"); e=$(date +%s.%N)
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  awk -v a="$t0" -v b="$t1" -v s="$s" -v e="$e" -v hz="$hz" 'BEGIN { printf "%.2f", (b - a) / hz / (e - s) * 100 }'
}

declare -A total
for ((r = 1; r <= rounds; r++)); do
  for p in "${programs[@]}"; do
    v=$(measure "$p")
    echo "round $r: $p: $v % of a core (program process, $windows other windows)"
    total[$p]=$(awk -v a="${total[$p]:-0}" -v b="$v" 'BEGIN { print a + b }')
  done
done
base=${programs[0]}
for p in "${programs[@]}"; do
  avg=$(awk -v t="${total[$p]}" -v r="$rounds" 'BEGIN { printf "%.2f", t / r }')
  ratio=$(awk -v t="${total[$p]}" -v b="${total[$base]}" 'BEGIN { printf "%.2f", (b > 0 ? t / b : 0) }')
  echo "mean: $p: $avg % of a core; ratio to $base: $ratio"
done
kill "$others" 2>/dev/null
wait "$others" 2>/dev/null
