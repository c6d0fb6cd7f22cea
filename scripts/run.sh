#!/usr/bin/env bash
# Installs what is needed, builds and starts Tickwell on this desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release tickwell
if [ -z "${DISPLAY:-}" ]; then
  echo "No X display here (DISPLAY is not set). To try Tickwell on a throw-away one:"
  echo "  scripts/headless.sh --keep -- build/tickwell"
  exit 1
fi
exec build/tickwell
