#!/usr/bin/env bash
# Runs a command on a throw-away X display: Xvfb, the openbox window manager
# (it honours struts and publishes _NET_WORKAREA), optionally a compositing
# manager and N logical monitors, a private D-Bus session with an unlocked
# keyring, and a temporary home. Ends only the processes it started and
# returns the command's exit status.
#
# Usage: scripts/headless.sh [--monitors N] [--compositor] [--timeout S] [--keep] -- command args...
#   --monitors N   a screen of N side-by-side 1920x1080 monitors (logical
#                  monitors made with xrandr --setmonitor); default one
#   --compositor   run xcompmgr, so transparent windows show what lies below
#   --timeout S    end the command after S seconds (TERM, and KILL 5 s later)
#   --keep         leave the display up after the command ends, for a manual
#                  session (e.g. DISPLAY=:N xdotool ...), until Ctrl+C
set -uo pipefail

usage() {
  sed -n '8,15p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

# ---- inside the private D-Bus session: the keyring, then the command ----
if [ "${1:-}" = "--inner" ]; then
  shift
  [ "${1:-}" = "--" ] && shift
  keyring_pid=""
  if command -v gnome-keyring-daemon >/dev/null; then
    # Foreground, so it is our child and can be ended by its pid.
    printf 'headless' | gnome-keyring-daemon --foreground --unlock --components=secrets \
      >"$HEADLESS_TMP/keyring.log" 2>&1 &
    keyring_pid=$!
    for _ in $(seq 100); do
      dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true' && break
      sleep 0.05
    done
  fi
  if [ -n "${HEADLESS_TIMEOUT:-}" ]; then
    timeout --kill-after=5 "$HEADLESS_TIMEOUT" "$@"
    status=$?
    ((status == 124 || status == 137)) && echo "headless.sh: the command overran ${HEADLESS_TIMEOUT} s and was ended" >&2
  else
    "$@"
    status=$?
  fi
  if [ -n "$keyring_pid" ]; then
    kill "$keyring_pid" 2>/dev/null
    wait "$keyring_pid" 2>/dev/null
  fi
  exit "$status"
fi

monitors=1
keep=0
compositor=0
while (($#)); do
  case "$1" in
    --monitors) monitors=${2:-}; shift 2 || usage ;;
    --keep) keep=1; shift ;;
    --compositor) compositor=1; shift ;;
    --timeout) export HEADLESS_TIMEOUT=${2:-}; shift 2 || usage
      [[ "$HEADLESS_TIMEOUT" =~ ^[1-9][0-9]*$ ]] || { echo "headless.sh: --timeout takes seconds" >&2; exit 2; } ;;
    --) shift; break ;;
    -h|--help) usage ;;
    *) echo "headless.sh: unknown option $1" >&2; usage ;;
  esac
done
(($#)) || { echo "headless.sh: no command given" >&2; usage; }
[[ "$monitors" =~ ^[1-8]$ ]] || { echo "headless.sh: --monitors takes 1 to 8" >&2; exit 2; }

for tool in Xvfb openbox xprop dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "headless.sh: $tool is missing (run scripts/setup.sh)" >&2; exit 2; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tickwell-headless.XXXXXX")
pids=()  # everything we started, in order
cleanup() {
  local i p alive
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null
  done
  # What does not end within 5 s of TERM is killed.
  for _ in $(seq 50); do
    alive=0
    for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && alive=1; done
    ((alive)) || break
    sleep 0.1
  done
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    wait "${pids[i]}" 2>/dev/null
  done
  pids=()
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Xvfb picks a free display number and writes it to the descriptor given.
width=$((1920 * monitors))
Xvfb -displayfd 3 -screen 0 "${width}x1080x24" -nolisten tcp -noreset \
  3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do
  [ -s "$tmp/display" ] && break
  kill -0 "${pids[0]}" 2>/dev/null || break
  sleep 0.05
done
[ -s "$tmp/display" ] || { echo "headless.sh: Xvfb did not start:" >&2; cat "$tmp/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' <"$tmp/display")"

# Logical monitors, side by side, each 1920x1080 at 96 DPI (508 x 286 mm).
if ((monitors > 1)); then
  for ((i = 0; i < monitors; i++)); do
    output=none
    ((i == 0)) && output=screen
    name="M$((i + 1))"
    ((i == 0)) && name="*$name"  # "*": the primary monitor
    xrandr --setmonitor "$name" "1920/508x1080/286+$((1920 * i))+0" "$output" >/dev/null
  done
fi

# A private home, so nothing of the user's own settings, keyring or autostart
# entries is read or written.
export HOME="$tmp/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
export NO_AT_BRIDGE=1 GTK_A11Y=none HEADLESS_TMP="$tmp"
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER

openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done

if ((compositor)) && command -v xcompmgr >/dev/null; then
  xcompmgr >"$tmp/xcompmgr.log" 2>&1 &
  pids+=($!)
fi

echo "headless.sh: display $DISPLAY ($monitors monitor(s))" >&2
dbus-run-session -- "$0" --inner -- "$@" &
cmd_pid=$!
pids+=("$cmd_pid")
wait "$cmd_pid"
status=$?
unset 'pids[-1]'

if ((keep)); then
  echo "headless.sh: the command ended (status $status); display $DISPLAY stays up until Ctrl+C" >&2
  trap 'exit "$status"' INT
  while :; do sleep 3600 & pids+=($!); wait $!; unset 'pids[-1]'; done
fi
exit "$status"
