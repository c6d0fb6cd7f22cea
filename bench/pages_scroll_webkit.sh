#!/usr/bin/env bash
# Page benchmark in the real program: the CPU of the whole Tickwell process
# tree (the program, WebKit's web and network processes) while the bar's
# three lines scroll, under WebKitGTK on a throw-away X display, side by side
# in one run with its baseline: a bare WebKitGTK window showing the same
# three lines as a plain CSS-animated marquee (bench/webkit_marquee.py, the
# bar page from the harness made into bench/bar_marquee.js's marquee), and
# the program again with every line's motion "still". Program and baseline
# alternate for the given rounds; the ratio of their medians is the figure.
# A second baseline, in the same rounds, is the same bare window moving the
# same copy by script at the program's own pace (2 px, 35 times a second, at
# the bench's 70 px/s): the least that drawing these lines at that pace costs
# WebKit here, so that the ratio to it shows what the program adds.
# Also leaves a screenshot of the program's bar.
#
# Usage: bench/pages_scroll_webkit.sh [SECONDS] [ROUNDS] [SCREENSHOT.png]
# Runs itself under scripts/headless.sh; needs build/tickwell and
# build/tools/tickwell-harness (TICKWELL_PROGRAM, TICKWELL_HARNESS to use
# others, e.g. another build's program against the same baseline).
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
rounds=${2:-1}
shot=${3:-$PWD/build/bar-webkit.png}
program=${TICKWELL_PROGRAM:-$PWD/build/tickwell}
harness=${TICKWELL_HARNESS:-$PWD/build/tools/tickwell-harness}

if [ -z "${TICKWELL_BENCH_INNER:-}" ]; then
  [ -x "$program" ] || { echo "missing $program: scripts/build.sh release tickwell" >&2; exit 2; }
  [ -x "$harness" ] || { echo "missing $harness: scripts/build.sh release tickwell-harness" >&2; exit 2; }
  TICKWELL_BENCH_INNER=1 TICKWELL_PROGRAM=$program TICKWELL_HARNESS=$harness \
    exec scripts/headless.sh -- "$0" "$seconds" "$rounds" "$shot"
fi

work=$(mktemp -d)
harness_pid=""
finish() {
  [ -n "$harness_pid" ] && kill "$harness_pid" 2>/dev/null && wait "$harness_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

# Three crypto decks on the first bar's three slots.
cat >"$work/lines.json" <<'JSON'
[{"line":1,"name":"Majors","mk":"CR","syms":["BTC","ETH","SOL","XRP","BNB","DOGE","ADA","LINK","AVAX","DOT"],"parts":[],"names":{},"alerts":[],"both":false},
 {"line":2,"name":"Second","mk":"CR","syms":["ETH","AVAX","DOT","LINK","SOL","XRP"],"parts":[],"names":{},"alerts":[],"both":false},
 {"line":3,"name":"Third","mk":"CR","syms":["DOGE","ADA","SOL","BTC","BNB"],"parts":[],"names":{},"alerts":[],"both":false}]
JSON

# utime+stime (clock ticks) of a process and all its descendants.
tree_ticks() {
  local root=$1
  ps -e -o pid=,ppid= >"$work/ps.txt"
  local pids=("$root") frontier=("$root") next
  while ((${#frontier[@]})); do
    next=()
    for p in "${frontier[@]}"; do
      while read -r c pp; do [ "$pp" = "$p" ] && next+=("$c"); done <"$work/ps.txt"
    done
    pids+=("${next[@]}")
    frontier=("${next[@]}")
  done
  local total=0 comm
  : >"$work/ticks.txt"
  for p in "${pids[@]}"; do
    [ -r "/proc/$p/stat" ] || continue
    read -r -a f < <(sed 's/.*) //' "/proc/$p/stat")
    total=$((total + f[11] + f[12]))
    comm=$(sed 's/^[0-9]* (\(.*\)) .*/\1/' "/proc/$p/stat" | tr ' ' _)
    echo "$p $comm $((f[11] + f[12]))" >>"$work/ticks.txt"
  done
  echo "$total ${#pids[@]}"
}

hz=$(getconf CLK_TCK)
# CPU % of one core of the tree under $1 over $seconds; the split per
# process goes to $work/split-$2.txt.
measure() {
  local t0 t1 n s e
  read -r t0 _ < <(tree_ticks "$1")
  cp "$work/ticks.txt" "$work/ticks0.txt"
  s=$(date +%s.%N)
  sleep "$seconds"
  read -r t1 n < <(tree_ticks "$1")
  e=$(date +%s.%N)
  awk -v s="$s" -v e="$e" -v hz="$hz" 'NR == FNR { before[$1] = $3; next }
    { printf "%s%s %.2f", sep, $2, ($3 - before[$1]) / hz / (e - s) * 100; sep = ", " }' \
    "$work/ticks0.txt" "$work/ticks.txt" >"$work/split-$2.txt"
  awk -v a="$t0" -v b="$t1" -v s="$s" -v e="$e" -v hz="$hz" 'BEGIN { printf "%.2f", (b - a) / hz / (e - s) * 100 }'
}

# The program with its lines in the given motion; prints its CPU.
run_program() {
  local home="$work/home-$1" pid cpu
  mkdir -p "$home/.config/Tickwell"
  cp "$work/lines.json" "$home/.config/Tickwell/lines.json"
  if [ "$1" != scroll ]; then
    printf '{"reportsAsked":true,"lines":[{"motion":"%s"},{"motion":"%s"},{"motion":"%s"}]}\n' "$1" "$1" "$1" \
      >"$home/.config/Tickwell/settings.json"
  else
    echo '{"reportsAsked":true}' >"$home/.config/Tickwell/settings.json"
  fi
  HOME=$home XDG_CONFIG_HOME=$home/.config NO_AT_BRIDGE=1 "$program" >"$home/out.log" 2>&1 &
  pid=$!
  sleep 8  # start-up, first placement, the pages' first layout
  cpu=$(measure "$pid" "$1")
  [ "$1" = scroll ] && import -window root "$shot" 2>/dev/null
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  grep -m1 'pages drawn' "$home/out.log" "$home"/.config/Tickwell/log.txt 2>/dev/null | sed 's/^[^:]*://' >"$work/render.txt"
  rm -rf "$home"
  echo "$cpu"
}

# The bare WebKitGTK window with the marquee (or, given "stepped", moved by
# script at the program's pace); prints its CPU.
run_baseline() {
  local pid cpu pace=()
  [ "${1:-}" = stepped ] && pace=(2 35)
  NO_AT_BRIDGE=1 /usr/bin/python3 bench/webkit_marquee.py "$harness_url" "$work/lines.json" "${pace[@]}" >"$work/marquee.log" 2>&1 &
  pid=$!
  for _ in $(seq 300); do grep -q 'marquee running' "$work/marquee.log" && break; sleep 0.1; done
  grep -q 'marquee running' "$work/marquee.log" || { echo "the marquee did not start" >&2; cat "$work/marquee.log" >&2; }
  sleep 3
  cpu=$(measure "$pid" "${1:-marquee}")
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  echo "$cpu"
}

"$harness" --data "$work/harness-data" --port 0 >"$work/harness.out" 2>&1 &
harness_pid=$!
for _ in $(seq 100); do grep -q '^listening on' "$work/harness.out" && break; sleep 0.1; done
harness_url=$(sed -n 's/^listening on \(http:[^ ]*\)$/\1/p' "$work/harness.out" | head -1)
[ -n "$harness_url" ] || { echo "the harness did not start" >&2; exit 1; }

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
program_cpu=() baseline_cpu=() stepped_cpu=()
for ((r = 1; r <= rounds; r++)); do
  program_cpu+=("$(run_program scroll)")
  baseline_cpu+=("$(run_baseline)")
  stepped_cpu+=("$(run_baseline stepped)")
done
still_cpu=$(run_program still)
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

med() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }
p=$(med "${program_cpu[@]}")
b=$(med "${baseline_cpu[@]}")
st=$(med "${stepped_cpu[@]}")
join() { local IFS=,; echo "$*"; }
cat <<JSON
{
  "browser": "WebKitGTK under Xvfb",
  "program": "$program",
  "rendering": "$(tr -d '"\n' <"$work/render.txt" | sed 's/^ *//')",
  "secondsEach": $seconds,
  "rounds": $rounds,
  "loadAverage": { "before": "$load_before", "after": "$load_after" },
  "programCpuPercentOfOneCore": [$(join "${program_cpu[@]}")],
  "bareWebKitMarqueeCpuPercentOfOneCore": [$(join "${baseline_cpu[@]}")],
  "programToBareMarquee": $(awk -v p="$p" -v b="$b" 'BEGIN { printf "%.3f", p / b }'),
  "bareSteppedCpuPercentOfOneCore": [$(join "${stepped_cpu[@]}")],
  "bareSteppedToBareMarquee": $(awk -v s="$st" -v b="$b" 'BEGIN { printf "%.3f", s / b }'),
  "programToBareStepped": $(awk -v p="$p" -v s="$st" 'BEGIN { printf "%.3f", p / s }'),
  "stillCpuPercentOfOneCore": $still_cpu,
  "perProcessPercent": { "scroll": "$(cat "$work/split-scroll.txt")", "marquee": "$(cat "$work/split-marquee.txt")", "stepped": "$(cat "$work/split-stepped.txt")", "still": "$(cat "$work/split-still.txt")" },
  "screenshot": "$shot"
}
JSON
