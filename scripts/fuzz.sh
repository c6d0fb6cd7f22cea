#!/usr/bin/env bash
# Runs the fuzz targets of the clang sanitizer tree (build-asan) on their seed
# corpora, and the deck package reader's fuzz test (it lives in the studio
# page, so it runs in Vitest). Usage: fuzz.sh TARGET|all SECONDS
#   TARGET: a name under fuzz/ without "_fuzz" (settings, lines, bridge, ...),
#   or deck_package.
# Each run starts from fuzz/corpus/<target>/ (read only: new inputs go to a
# scratch folder under build-asan/fuzz-work/), prints libFuzzer's last status
# line, and keeps any crashing input in build-asan/fuzz-crashes/<target>/.
# Exits non-zero when a target crashed, leaked, hit a sanitizer or timed out.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 2 ] || { echo "usage: $0 TARGET|all SECONDS" >&2; exit 2; }
which=$1 seconds=$2

targets=()
for src in fuzz/*_fuzz.cpp; do
  name=$(basename "$src" _fuzz.cpp)
  if [ "$which" = all ] || [ "$which" = "$name" ]; then targets+=("$name"); fi
done
deck=0
if [ "$which" = all ] || [ "$which" = deck_package ]; then deck=1; fi
((${#targets[@]} || deck)) || { echo "no fuzz target named $which" >&2; exit 2; }

if ((${#targets[@]})); then
  # The build's own output on failure, so that the reason shows.
  if ! out=$(scripts/build.sh asan "${targets[@]/%/_fuzz}" 2>&1); then
    echo "$out" >&2
    exit 1
  fi
fi

failed=()
for name in "${targets[@]}"; do
  work=build-asan/fuzz-work/$name crashes=build-asan/fuzz-crashes/$name
  mkdir -p "$work" "$crashes"
  log=build-asan/fuzz-work/$name.log
  echo "== $name: ${seconds}s"
  # A single input slower than 10 s or above 2 GB counts as a failure; the
  # readers must stay fast on any input.
  if ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "build-asan/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$crashes/" "$work" "fuzz/corpus/$name" >"$log" 2>&1; then
    grep -E '^#[0-9]+' "$log" | tail -1 || true
    grep -E '^stat::number_of_executed_units' "$log" || true
  else
    echo "$name: FAILED (see $log; inputs in $crashes)"
    grep -E 'ERROR|SUMMARY|runtime error|deadly signal|Test unit written' "$log" | head -8 || true
    failed+=("$name")
  fi
done
if ((deck)); then
  # Deck codes and .deck files mutated for the time given, from a seed of the
  # run (printed by the test), with the deep and huge packages as fixed cases.
  echo "== deck_package: ${seconds}s"
  [ -d frontend/node_modules ] || scripts/setup.sh >&2
  log=$PWD/build-asan/fuzz-work/deck_package.log
  mkdir -p "$(dirname "$log")"
  if (cd frontend && DECK_FUZZ_SECONDS=$seconds DECK_FUZZ_SEED=${DECK_FUZZ_SEED:-$RANDOM} \
    npx vitest run --project unit tests/unit/studio_deck_fuzz.test.ts) >"$log" 2>&1; then
    grep -E 'holds for|Tests ' "$log" | head -3 || true
  else
    echo "deck_package: FAILED (see $log)"
    grep -E 'FAIL|Error|seed' "$log" | head -8 || true
    failed+=(deck_package)
  fi
fi
if ((${#failed[@]})); then
  echo "crashed: ${failed[*]}"
  exit 1
fi
