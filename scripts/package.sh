#!/usr/bin/env bash
# Builds the Debian package from the release build tree:
# build/packages/tickwell_<version>_amd64.deb. Prints its path, and nothing
# else on standard output; a step that fails shows its own output.
set -euo pipefail
cd "$(dirname "$0")/.."

# Runs a step quietly; when it fails, its output goes to standard error.
step() {
  local out
  if ! out=$("$@" 2>&1); then
    printf '%s\n' "$out" >&2
    echo "package: failed: $*" >&2
    exit 1
  fi
}

# The Debian and npm packages the build needs, as the other scripts install
# them (what it says, and any password prompt, go to standard error).
scripts/setup.sh >&2
echo "package: building the release tree (build/)" >&2
step scripts/build.sh release
step cmake -S . -B build -DTICKWELL_PACKAGE=ON
step scripts/build.sh release
rm -rf build/packages
echo "package: making the Debian package" >&2
step bash -c 'cd build && cpack -G DEB'
ls build/packages/tickwell_*_amd64.deb
