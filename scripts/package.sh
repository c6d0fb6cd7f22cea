#!/usr/bin/env bash
# Builds the Debian package from the release build tree:
# build/packages/tickwell_<version>_amd64.deb. Prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh release >/dev/null
cmake -S . -B build -DTICKWELL_PACKAGE=ON >/dev/null
scripts/build.sh release >/dev/null
rm -rf build/packages
(cd build && cpack -G DEB >/dev/null)
ls build/packages/tickwell_*_amd64.deb
