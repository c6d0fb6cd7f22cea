#!/usr/bin/env bash
# Benchmarks of the program as a user starts it:
#  - launch time: from starting build/tickwell to its first bar window shown;
#  - memory: the proportional set size (PSS) of the whole program, its own
#    process and every process it started (WebKit's web and network
#    processes), split per process: with its bars only (every window
#    created, the pages it loads at start loaded); with the settings and
#    studio windows opened (by their buttons on the bar) and loaded; then
#    every 15 s for two minutes after both were closed;
#  - the same measure of a bare WebKitGTK window showing three still lines
#    (bench/floor/bare_webkit_window.cpp, drawing as the program draws, with
#    software GL kept out of its process by the same code): the least any WebKitGTK program costs here, and
#    the baseline the program's memory is given against, taken in the same run.
# Usage: bench/desktop_launch.sh [runs] [path/to/tickwell]
# Without a display it runs itself under scripts/headless.sh.
set -uo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
exe=${2:-build/tickwell}
bare=${TICKWELL_BARE_WINDOW:-$(dirname "$exe")/bench/bench_bare_webkit_window}
[ -x "$exe" ] || { echo "build it first: scripts/build.sh release tickwell" >&2; exit 2; }
if [ -z "${DISPLAY:-}" ]; then
  exec scripts/headless.sh -- "$0" "$runs" "$exe"
fi

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The program's process and all processes below it.
tree_of() {
  local p
  echo "$1"
  for p in $(ps -o pid= --ppid "$1" 2>/dev/null); do tree_of "$p"; done
}

pss_kb() {
  awk '/^Pss:/ { s += $2 } END { print s + 0 }' "/proc/$1/smaps_rollup" 2>/dev/null || echo 0
}

# The pages only this process holds (USS): unlike PSS, it does not move with
# what other programs on the machine share of the same libraries.
uss_kb() {
  awk '/^Private_(Clean|Dirty):/ { s += $2 } END { print s + 0 }' "/proc/$1/smaps_rollup" 2>/dev/null || echo 0
}

# The bar window exists (hidden) from start-up on; finding it is the slow
# part, so it is found once and then only its map state is polled.
find_bar() {
  local w
  for w in $(xdotool search --name '^Tickwell$' 2>/dev/null); do
    xprop -id "$w" WM_WINDOW_ROLE 2>/dev/null | grep -q '= "bar"' && { echo "$w"; return 0; }
  done
  return 1
}

# PSS of the program's process tree: the total, and with split each process.
memory() {
  local what=$1 root=$2 split=${3:-} total=0 own=0 kb uss p lines=""
  for p in $(tree_of "$root"); do
    kb=$(pss_kb "$p")
    uss=$(uss_kb "$p")
    total=$((total + kb))
    own=$((own + uss))
    lines+=$(printf '  %-8s %7.1f MB PSS %7.1f MB USS  %s' "$p" "$(echo "$kb / 1024" | bc -l)" \
      "$(echo "$uss / 1024" | bc -l)" "$(ps -o comm= -p "$p")")$'\n'
  done
  last_pss=$total
  printf 'memory %s: %.1f MB PSS, %.1f MB USS\n' "$what" "$(echo "$total / 1024" | bc -l)" "$(echo "$own / 1024" | bc -l)"
  [ -n "$split" ] && printf '%s' "$lines"
}

# Our window whose WM_WINDOW_ROLE is $2.
window_of() {
  local w
  for w in $(xdotool search --pid "$1" --name '' 2>/dev/null); do
    xprop -id "$w" WM_WINDOW_ROLE 2>/dev/null | grep -q "= \"$2\"" && { echo "$w"; return 0; }
  done
  return 1
}

# Clicks the settings and then the studio button of the bar's tool panel:
# 36 px of buttons beside the 22 px grip at the right end, one above the
# other, or side by side on a bar 44 px high or less.
open_windows() {
  local x y w h
  eval "$(xwininfo -id "$1" | awk '/Absolute upper-left X/ { print "x=" $NF } /Absolute upper-left Y/ { print "y=" $NF }
    /Width:/ { print "w=" $NF } /Height:/ { print "h=" $NF }')"
  # The pointer rests on a button before it clicks: the bar lets the mouse
  # through but over its tool panel, which it learns from the pointer.
  press() { xdotool mousemove "$1" "$2"; sleep 0.7; xdotool click 1; sleep 1; }
  if ((h > 44)); then
    press $((x + w - 40)) $((y + h / 2 - 11))
    press $((x + w - 40)) $((y + h / 2 + 11))
  else
    press $((x + w - 49)) $((y + h / 2))
    press $((x + w - 31)) $((y + h / 2))
  fi
}

# The close button, as the window manager's Alt+F4 presses it.
close_window() {
  [ -n "$1" ] || return 0
  xdotool windowactivate --sync "$1" 2>/dev/null
  xdotool key --clearmodifiers alt+F4
  sleep 0.5
}

launch_times=()
for ((run = 1; run <= runs; run++)); do
  work=$(mktemp -d)
  export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
  export XDG_RUNTIME_DIR="$work/run"
  mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
  # A returning user's start: no welcome window.
  mkdir -p "$XDG_CONFIG_HOME/Tickwell"
  echo '{"reportsAsked": true}' >"$XDG_CONFIG_HOME/Tickwell/settings.json"
  t0=$(now_ms)
  "$exe" &
  pid=$!
  bar=""
  until [ -n "$bar" ] && xwininfo -id "$bar" 2>/dev/null | grep -q 'Map State: IsViewable'; do
    kill -0 "$pid" 2>/dev/null || { echo "the program ended early" >&2; exit 1; }
    [ -n "$bar" ] || bar=$(find_bar)
    sleep 0.002
  done
  t1=$(now_ms)
  launch_times+=($((t1 - t0)))
  echo "run $run: first bar shown after $((t1 - t0)) ms"

  if ((run == runs)); then
    # Let the pages load and settle before measuring.
    sleep 8
    echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
    memory "bars only" "$pid" split
    program_pss=$last_pss
    open_windows "$bar"
    sleep 8
    for role in settings studio; do
      xwininfo -id "$(window_of "$pid" "$role")" 2>/dev/null | grep -q IsViewable || echo "the $role window did not open"
    done
    memory "settings and studio open" "$pid" split
    for role in settings studio; do close_window "$(window_of "$pid" "$role")"; done
    for t in 15 30 45 60 75 90 105 120; do
      sleep 15
      if ((t < 120)); then memory "${t} s after closing them" "$pid"; else memory "${t} s after closing them" "$pid" split; fi
    done
    echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
  fi
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null
  rm -rf "$work"
done

# The baseline alone, as the program was: what one process maps of a shared
# library counts in full only while no other process maps it.
if [ -x "$bare" ]; then
  "$bare" &
  bare_pid=$!
  sleep 8
  memory "bare WebKitGTK window" "$bare_pid" split
  kill -TERM "$bare_pid"
  wait "$bare_pid" 2>/dev/null
  printf 'bars only against the bare WebKitGTK window: %.3f x\n' "$(echo "$program_pss / $last_pss" | bc -l)"
else
  echo "no $bare: the bare WebKitGTK window was not measured"
fi

sorted=$(printf '%s\n' "${launch_times[@]}" | sort -n)
median=$(echo "$sorted" | sed -n "$(((runs + 1) / 2))p")
echo "launch to first bar: median ${median} ms over $runs runs (min $(echo "$sorted" | head -1), max $(echo "$sorted" | tail -1))"
