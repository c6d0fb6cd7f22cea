#!/usr/bin/env bash
# Installs Tickwell-Setup.exe silently under Wine into a throw-away prefix,
# checks what it left (program with its icon, loader, uninstaller, start-menu
# entry, the uninstall key), checks what setup and the program do about the
# WebView2 runtime (Wine has none), then uninstalls it silently twice over a
# data folder: once keeping the data, once with /REMOVEDATA. Needs a display
# (scripts/headless.sh): the program's message box is looked for on it.
# Usage: check-installer.sh [SETUP.exe]
set -euo pipefail
cd "$(dirname "$0")/.."
setup=$(realpath "${1:-build-windows/Tickwell-Setup.exe}")
prefix=$(mktemp -d /tmp/tickwell-installer-XXXXXX)
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$prefix"' EXIT
export WINEPREFIX=$prefix WINEDEBUG=-all
wineboot -i >/dev/null 2>&1
user=$(wine cmd /c 'echo %USERNAME%' 2>/dev/null | tr -d '\r')
home="$prefix/drive_c/users/$user"
app="$home/AppData/Local/Programs/Tickwell"
data="$home/AppData/Roaming/Tickwell"
menu="$home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Tickwell.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tickwell'
# The WebView2 runtime's registration, its download page, and what the
# installer and the program write.
client='Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
page='https://developer.microsoft.com/microsoft-edge/webview2/#download-section'
install_log="$app/install.log"
log="$data/log.txt"
# Wine opens web addresses with the programs listed here: this one only
# writes down what it was asked to open.
opened="$prefix/opened.txt"
printf '#!/bin/sh\necho "$@" >>"%s"\n' "$opened" >"$prefix/browser.sh"
chmod +x "$prefix/browser.sh"
wine reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /t REG_SZ /d "$prefix/browser.sh" /f >/dev/null 2>&1
failed=0
check() {  # check DESCRIPTION TEST...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failed=1; fi
}
has_key() { wine reg query "$key" /v DisplayName >/dev/null 2>&1; }
# The program's resources hold an icon group (resource type 14), the icon
# Explorer, the start menu and the window captions show.
has_icon() { x86_64-w64-mingw32-objdump -p "$app/tickwell.exe" | grep -Eq '^[0-9a-f]+   Entry: ID: 0x00000e,'; }

install() {
  wine "$setup" /S
  wineserver -w
}
uninstall() {  # uninstall [options]: the uninstaller copies itself and returns at once
  wine "$app/Uninstall.exe" /S "$@"
  wineserver -w
}

logged() { grep -qF -- "$2" "$1" 2>/dev/null; }  # logged FILE TEXT

# start_program KEY: starts the installed program, waits for its message box
# (found by its title), answers it with KEY (n for No, y for Yes) and waits
# for the program to end. Sets box (the box's window, "" when none came),
# visible (how many windows of ours were on screen with it) and status.
start_program() {
  rm -f "$log" "$opened"
  wine "$app/tickwell.exe" >/dev/null 2>&1 &
  local pid=$!
  box=$(timeout 60 xdotool search --sync --onlyvisible --name '^Tickwell$' 2>/dev/null | head -1 || true)
  visible=$(xdotool search --onlyvisible --name 'Tickwell' 2>/dev/null | wc -l || true)
  # The key goes to the focused window: until the program has ended, the box
  # is made the active window again and the key sent again (a key that came
  # before the box had the focus went nowhere).
  local tries=0
  while [ -n "$box" ] && kill -0 "$pid" 2>/dev/null && ((tries++ < 120)); do
    timeout 5 xdotool windowactivate --sync "$box" >/dev/null 2>&1 && xdotool key "$1" >/dev/null 2>&1
    timeout 0.5 tail --pid="$pid" -f /dev/null || true
  done
  timeout 60 tail --pid="$pid" -f /dev/null || kill "$pid" 2>/dev/null || true
  status=0
  wait "$pid" || status=$?
}

# install_with RUNTIME-KEY VERSION: a silent install while the runtime's
# registration under RUNTIME-KEY is faked (VERSION ""  for none).
install_with() {
  if [ -n "$2" ]; then wine reg add "$1" /v pv /t REG_SZ /d "$2" /f >/dev/null 2>&1; fi
  install
  if [ -n "$2" ]; then wine reg delete "$1" /f >/dev/null 2>&1; fi
  return 0
}

install
check "the program is installed per user" test -f "$app/tickwell.exe"
check "the WebView2 loader is beside it" test -f "$app/WebView2Loader.dll"
check "the program carries its icon" has_icon
check "the uninstaller is there" test -f "$app/Uninstall.exe"
check "the start-menu entry is there" test -f "$menu"
check "the program is listed for uninstalling" has_key

# No runtime at all: setup goes on silently and says so in its log; the
# program shows why it cannot start, and ends once the message is answered.
check "a silent install without the runtime logs it missing" logged "$install_log" "WebView2 runtime: not found"
check "  and goes on without asking" logged "$install_log" "silent install: went on without asking"
start_program n
check "without the runtime the program shows its message" test -n "$box"
check "  and no window besides it" test "$visible" = 1
check "  log.txt has the reason" logged "$log" "error: the windows cannot be shown: the WebView2 runtime is not installed"
check "  the program ends once it is answered (No)" test "$status" = 1
check "  No opens no page" bash -c '[ ! -e "'"$opened"'" ] && grep -qF "page was not asked for" "'"$log"'"'

# The registration faked where the runtime's updater writes it: setup takes
# it as present; an empty version (0.0.0.0) is an uninstalled runtime.
for case in "HKLM\SOFTWARE\WOW6432Node|120.0.2210.91|found, version 120.0.2210.91" \
            "HKLM\SOFTWARE|120.0.2210.91|found, version 120.0.2210.91" \
            "HKCU\Software|121.0.2277.83|found, version 121.0.2277.83" \
            "HKCU\Software|0.0.0.0|not found"; do
  IFS='|' read -r root version expected <<<"$case"
  install_with "$root\\$client" "$version"
  check "setup with pv $version under $root: runtime $expected" logged "$install_log" "WebView2 runtime: $expected"
done

# Setup's check reads the registration; the program's asks the loader, which
# finds no runtime behind a faked one: the program still explains and ends,
# and Yes opens the download page.
wine reg add "HKCU\\Software\\$client" /v pv /t REG_SZ /d 120.0.2210.91 /f >/dev/null 2>&1
start_program y
wine reg delete "HKCU\\Software\\$client" /f >/dev/null 2>&1
check "with only the registration faked the program still shows its message" test -n "$box"
check "  log.txt has the loader's reason" logged "$log" "the WebView2 runtime is not installed"
check "  the program ends once it is answered (Yes)" test "$status" = 1
check "  Yes opens the runtime's download page" bash -c 'grep -qxF "'"$page"'" "'"$opened"'" && grep -qF "page was opened" "'"$log"'"'

mkdir -p "$data" && echo '{}' >"$data/settings.json"
uninstall
check "uninstalling removes the program" test ! -e "$app/tickwell.exe"
check "uninstalling removes the start-menu entry" test ! -e "$menu"
check "uninstalling removes the uninstall key" bash -c '! wine reg query "'"$key"'" >/dev/null 2>&1'
check "uninstalling keeps the data folder" test -f "$data/settings.json"

install
uninstall /REMOVEDATA
check "/REMOVEDATA removes the data folder" test ! -e "$data"
check "the program folder is gone" test ! -e "$app"

if ((failed)); then echo "installer: FAILED"; exit 1; fi
echo "installer: ok"
