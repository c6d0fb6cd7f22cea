#!/usr/bin/env bash
# Installs what the Windows build needs on top of scripts/setup.sh: the
# mingw-w64 cross-compiler, NSIS and Wine from Debian, cpp-httplib's source
# from Debian's source package, and the WebView2 SDK from NuGet. Quick when all is
# there; scripts/build.sh windows runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/apt-install.sh

packages=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev mingw-w64-tools nsis wine wine64 dpkg-dev)
apt_install "${packages[@]}"

# The tests' header-only cpp-httplib comes from Debian's source package (its
# httplib.h is the declarations of a compiled library), so the apt lists need
# the bookworm sources too. Unpacked into .deps/NAME, never committed.
debian_source() {  # debian_source PACKAGE DIR FILE-THAT-MUST-EXIST
  [ -f ".deps/$2/$3" ] && return 0
  local srclist=/etc/apt/sources.list.d/tickwell-src.sources sudo=""
  [ "$(id -u)" = 0 ] || sudo="sudo"
  if [ ! -f "$srclist" ]; then
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' |
      $sudo tee "$srclist" >/dev/null
    $sudo apt-get update -qq
  fi
  rm -rf ".deps/$2-source" ".deps/$2" && mkdir -p ".deps/$2-source" ".deps/$2"
  (cd ".deps/$2-source" && apt-get source --download-only -qq "$1" 2>/dev/null)
  # -m: the files are new to this tree, so builds that saw other headers redo their work.
  tar -xmf ".deps/$2-source/"*.orig.tar.* -C ".deps/$2" --strip-components=1
}
debian_source cpp-httplib cpp-httplib httplib.h

# The WebView2 SDK (header and loader) for the Windows build, from NuGet.
if ! ls .deps/nuget/microsoft.web.webview2/*/build/native/include/WebView2.h >/dev/null 2>&1; then
  dotnet restore packaging/windows/webview2-sdk/restore.csproj --packages "$PWD/.deps/nuget" \
    -p:BaseIntermediateOutputPath="$PWD/.deps/webview2-restore/" >/dev/null
fi

