#!/usr/bin/env bash
# Installs Tickwell-Setup.exe silently under Wine into a throw-away prefix,
# checks what it left (program with its icon, loader, uninstaller, start-menu
# entry, the uninstall key), then uninstalls it silently twice over a data folder: once
# keeping the data, once with /REMOVEDATA. Usage: check-installer.sh [SETUP.exe]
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

install
check "the program is installed per user" test -f "$app/tickwell.exe"
check "the WebView2 loader is beside it" test -f "$app/WebView2Loader.dll"
check "the program carries its icon" has_icon
check "the uninstaller is there" test -f "$app/Uninstall.exe"
check "the start-menu entry is there" test -f "$menu"
check "the program is listed for uninstalling" has_key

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
