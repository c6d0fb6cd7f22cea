#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the include layering
# and the unit and integration tests, the desktop tests under a throw-away X
# display, the page tests, and the unit tests again under AddressSanitizer+UBSan
# and ThreadSanitizer, every fuzz target for a short while on the same
# clang sanitizer tree, and the Debian package (built, checked, installed,
# started and removed); on request the Windows build under Wine (its unit
# suites and platform tests, the installer's silent install and removal).
# Usage: test.sh [stage...]   stages: unit desktop pages asan fuzz tsan package windows (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."
stages=("$@")
((${#stages[@]})) || stages=(unit desktop pages asan fuzz tsan package windows)

scripts/setup.sh
failed=()
run_stage() {
  local name=$1
  shift
  local start=$SECONDS
  echo "==== $name"
  if "$@"; then echo "==== $name: ok ($((SECONDS - start)) s)"; else echo "==== $name: FAILED ($((SECONDS - start)) s)"; failed+=("$name"); fi
}

ctest_in() {  # ctest_in DIR LABEL
  (cd "$1" && ctest -L "$2" --output-on-failure -j2 --timeout 300)
}

for stage in "${stages[@]}"; do
  case "$stage" in
    unit) run_stage unit bash -c 'scripts/check-layers.sh && scripts/build.sh release && cd build && ctest -L unit --output-on-failure -j2 --timeout 300' ;;
    desktop)
      if [ -x scripts/headless.sh ]; then
        run_stage desktop bash -c 'scripts/build.sh release && scripts/headless.sh -- bash -c "cd build && ctest -L desktop --output-on-failure --timeout 300"'
      fi ;;
    pages)
      if [ -f frontend/package.json ]; then
        run_stage pages bash -c 'scripts/build.sh release && cd frontend && npm test --silent'
      fi ;;
    asan) run_stage asan bash -c 'scripts/build.sh asan && cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest -L unit --output-on-failure -j2 --timeout 600' ;;
    fuzz) run_stage fuzz scripts/fuzz.sh all "${FUZZ_SECONDS:-20}" ;;
    tsan) run_stage tsan bash -c 'scripts/build.sh tsan && cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/../tests/tsan.supp" ctest -L unit --output-on-failure -j2 --timeout 600' ;;
    package) run_stage package bash -c 'scripts/check-package.sh "$(scripts/package.sh)"' ;;
    # Wine needs a display for windows (the platform tests make real ones).
    windows) run_stage windows bash -c 'scripts/build.sh windows && scripts/headless.sh --timeout 1500 -- bash -c "scripts/check-installer.sh && cd build-windows && ctest -L windows --output-on-failure -j2 --timeout 600"' ;;
    *) echo "unknown stage: $stage"; exit 2 ;;
  esac
done

if ((${#failed[@]})); then
  echo "failed stages: ${failed[*]}"
  exit 1
fi
echo "all test stages passed"
