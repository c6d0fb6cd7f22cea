#!/bin/sh
# Runs one test program under Wine with its output going through a file.
# Wine's background programs (its services, the desktop window) start with
# the first program that needs them and inherit its output, which they keep
# open until Wine's server ends: a test runner reading that output directly
# waited on the program for as long as any other test ran.
out=$(mktemp "${TMPDIR:-/tmp}/tickwell-wine-XXXXXX")
"$@" >"$out" 2>&1
rc=$?
cat "$out"
rm -f "$out"
exit $rc
