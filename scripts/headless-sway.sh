#!/usr/bin/env bash
# Runs a command in a throw-away headless Wayland session: sway on wlroots'
# headless backend with the pixman renderer and no input devices, N outputs
# side by side, a private D-Bus session and a temporary home. Ends only the
# processes it started and returns the command's exit status.
#
# Usage: scripts/headless-sway.sh [--outputs N] [--timeout S] [--keep] -- command args...
#   --outputs N   N side-by-side 1920x1080 outputs (made with swaymsg
#                 create_output); default one
#   --timeout S   end the command after S seconds (TERM, and KILL 5 s later)
#   --keep        leave the session up after the command ends, for a manual
#                 look (SWAYSOCK and WAYLAND_DISPLAY are printed), until Ctrl+C
#
# sway will not run as root; as root it runs as the unprivileged user
# tickwell-sway (made here when missing), while the command stays root
# (root may use the other user's sockets). In the command's environment:
# WAYLAND_DISPLAY (a full path), SWAYSOCK, HEADLESS_TMP. With HEADLESS_SWAY_LOG
# set, sway's log is copied there at the end.
set -uo pipefail

usage() {
  sed -n '7,13p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

if [ "${1:-}" = "--inner" ]; then
  shift
  [ "${1:-}" = "--" ] && shift
  if [ -n "${HEADLESS_TIMEOUT:-}" ]; then
    timeout --kill-after=5 "$HEADLESS_TIMEOUT" "$@"
    status=$?
    ((status == 124 || status == 137)) && echo "headless-sway.sh: the command overran ${HEADLESS_TIMEOUT} s and was ended" >&2
    exit "$status"
  fi
  exec "$@"
fi

outputs=1
keep=0
while (($#)); do
  case "$1" in
    --outputs) outputs=${2:-}; shift 2 || usage ;;
    --keep) keep=1; shift ;;
    --timeout) export HEADLESS_TIMEOUT=${2:-}; shift 2 || usage
      [[ "$HEADLESS_TIMEOUT" =~ ^[1-9][0-9]*$ ]] || { echo "headless-sway.sh: --timeout takes seconds" >&2; exit 2; } ;;
    --) shift; break ;;
    -h|--help) usage ;;
    *) echo "headless-sway.sh: unknown option $1" >&2; usage ;;
  esac
done
(($#)) || { echo "headless-sway.sh: no command given" >&2; usage; }
[[ "$outputs" =~ ^[1-8]$ ]] || { echo "headless-sway.sh: --outputs takes 1 to 8" >&2; exit 2; }
for tool in sway swaymsg dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "headless-sway.sh: $tool is missing (run scripts/setup.sh)" >&2; exit 2; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tickwell-sway.XXXXXX")
chmod 0755 "$tmp"
runner=()
if [ "$(id -u)" = 0 ]; then
  user=tickwell-sway
  id "$user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user" ||
    { echo "headless-sway.sh: cannot make the user $user" >&2; exit 1; }
  runner=(runuser -u "$user" --)
fi

pids=()
cleanup() {
  local i p alive
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  for _ in $(seq 50); do
    alive=0
    for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && alive=1; done
    ((alive)) || break
    sleep 0.1
  done
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do wait "${pids[i]}" 2>/dev/null; done
  pids=()
  [ -n "${HEADLESS_SWAY_LOG:-}" ] && cp "$tmp/sway.log" "$HEADLESS_SWAY_LOG"
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The compositor's runtime folder belongs to whoever runs it.
sway_run="$tmp/sway-run"
mkdir -m 0700 "$sway_run"
((${#runner[@]})) && chown "$user" "$sway_run"
cat >"$tmp/sway.conf" <<CONF
xwayland disable
default_border none
default_floating_border none
focus_follows_mouse no
output HEADLESS-1 resolution 1920x1080 position 0 0 scale 1
CONF
chmod 0644 "$tmp/sway.conf"

# The real runtime folder of the session, for the command; sway's sockets are
# reached by their full paths.
"${runner[@]}" env -i PATH="$PATH" HOME="$tmp" XDG_RUNTIME_DIR="$sway_run" \
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=1 \
  sway --config "$tmp/sway.conf" >"$tmp/sway.log" 2>&1 &
pids+=($!)
sock=""
for _ in $(seq 200); do
  sock=$(find "$sway_run" -maxdepth 1 -name 'sway-ipc.*.sock' 2>/dev/null | head -1)
  [ -n "$sock" ] && SWAYSOCK="$sock" swaymsg -t get_version >/dev/null 2>&1 && break
  sock=""
  kill -0 "${pids[0]}" 2>/dev/null || break
  sleep 0.05
done
[ -n "$sock" ] || { echo "headless-sway.sh: sway did not start:" >&2; cat "$tmp/sway.log" >&2; exit 1; }
wl=$(find "$sway_run" -maxdepth 1 -name 'wayland-*' ! -name '*.lock' | head -1)
export SWAYSOCK="$sock" WAYLAND_DISPLAY="$wl"

for ((i = 2; i <= outputs; i++)); do
  swaymsg create_output >/dev/null
  swaymsg output "HEADLESS-$i" resolution 1920x1080 position "$((1920 * (i - 1)))" 0 scale 1 >/dev/null
done
for _ in $(seq 100); do
  [ "$(swaymsg -t get_outputs -r | grep -c '"name": "HEADLESS-')" -ge "$outputs" ] && break
  sleep 0.05
done

export HOME="$tmp/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$tmp/run" XDG_SESSION_TYPE=wayland
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
export NO_AT_BRIDGE=1 GTK_A11Y=none HEADLESS_TMP="$tmp"
unset DISPLAY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER

echo "headless-sway.sh: WAYLAND_DISPLAY=$WAYLAND_DISPLAY SWAYSOCK=$SWAYSOCK ($outputs output(s))" >&2
dbus-run-session -- "$0" --inner -- "$@" &
cmd_pid=$!
pids+=("$cmd_pid")
wait "$cmd_pid"
status=$?
unset 'pids[-1]'

if ((keep)); then
  echo "headless-sway.sh: the command ended (status $status); the session stays up until Ctrl+C" >&2
  trap 'exit "$status"' INT
  while :; do sleep 3600 & pids+=($!); wait $!; unset 'pids[-1]'; done
fi
exit "$status"
