# The small helpers the desktop test scripts share; sourced, not run.
# check counts failures in $failures; wait_until polls every 0.1 s.
failures=0
check() {  # check "what" command...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
wait_until() {  # wait_until SECONDS command...
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}
# Points every outside host of the program at a refused loopback port (an
# endpoints file in folder $1): its workers then fail at once, where name
# lookups of the real hosts would ask the network and could hold the
# program's end for seconds.
use_loopback_endpoints() {
  local host=http://127.0.0.1:9 ws=ws://127.0.0.1:9
  printf '{"coinbaseRest":"%s","coinbaseWs":"%s","binanceWs":"%s","yahoo":"%s","kisReal":"%s","kisMock":"%s","telegram":"%s","api":"%s","news":"%s"}\n' \
    "$host" "$ws" "$ws" "$host" "$host" "$host" "$host" "$host" "$host" >"$1/endpoints.json"
  export TICKWELL_ENDPOINTS=$1/endpoints.json
}
