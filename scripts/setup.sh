#!/usr/bin/env bash
# Installs the Debian packages (and, when frontend/ exists, the npm packages)
# that building, running and testing Tickwell need. Quick when all is there.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/apt-install.sh

packages=(
  # build
  cmake ninja-build g++ pkg-config ccache
  # core libraries
  libcurl4-openssl-dev libwebsockets-dev libssl-dev nlohmann-json3-dev libfmt-dev
  libre2-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev libclang-rt-14-dev
  libpugixml-dev  # the feed reader's benchmark baseline
  # the Linux desktop shell
  libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev libxrandr-dev libxext-dev libxi-dev
  libayatana-appindicator3-dev libnotify-dev libsecret-1-dev libgtk-layer-shell-dev
  # headless desktop tests
  xvfb openbox xcompmgr xdotool x11-utils x11-xserver-utils imagemagick libxtst-dev
  dbus dbus-x11 gnome-keyring bc
  # headless Wayland desktop tests
  sway grim
  # pages
  chromium
  # the Debian package and its checks
  lintian desktop-file-utils
)

# Node.js 20 with npm may come from elsewhere than Debian; take Debian's only when absent.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

apt_install "${packages[@]}"

if [ -f frontend/package.json ]; then
  stamp=frontend/node_modules/.installed-lock
  if [ ! -f "$stamp" ] || [ frontend/package-lock.json -nt "$stamp" ]; then
    (cd frontend && npm ci --no-audit --no-fund --loglevel=error) && cp frontend/package-lock.json "$stamp"
  fi
fi
