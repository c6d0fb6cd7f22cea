#!/usr/bin/env bash
# Benchmarks of the program as a user starts it:
#  - launch time: from starting build/tickwell to its first bar window shown;
#  - memory: the proportional set size (PSS) of the whole program, its own
#    process and every process it started (WebKit's web and network
#    processes), with all its windows created and their pages loaded.
# Usage: bench/desktop_launch.sh [runs] [path/to/tickwell]
# Without a display it runs itself under scripts/headless.sh.
set -uo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
exe=${2:-build/tickwell}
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

# The bar window exists (hidden) from start-up on; finding it is the slow
# part, so it is found once and then only its map state is polled.
find_bar() {
  local w
  for w in $(xdotool search --name '^Tickwell$' 2>/dev/null); do
    xprop -id "$w" WM_WINDOW_ROLE 2>/dev/null | grep -q '= "bar"' && { echo "$w"; return 0; }
  done
  return 1
}

launch_times=()
for ((run = 1; run <= runs; run++)); do
  work=$(mktemp -d)
  export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
  export XDG_RUNTIME_DIR="$work/run"
  mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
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
    # Let every window's page load and settle before measuring.
    sleep 8
    total=0
    echo "memory (PSS) with all windows created:"
    for p in $(tree_of "$pid"); do
      kb=$(pss_kb "$p")
      total=$((total + kb))
      printf '  %-8s %7.1f MB  %s\n' "$p" "$(echo "$kb / 1024" | bc -l)" "$(ps -o comm= -p "$p")"
    done
    printf '  total    %7.1f MB\n' "$(echo "$total / 1024" | bc -l)"
  fi
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null
  rm -rf "$work"
done

sorted=$(printf '%s\n' "${launch_times[@]}" | sort -n)
median=$(echo "$sorted" | sed -n "$(((runs + 1) / 2))p")
echo "launch to first bar: median ${median} ms over $runs runs (min $(echo "$sorted" | head -1), max $(echo "$sorted" | tail -1))"
