#!/usr/bin/env bash
# Checks a `ctest -V` log of test programs run under Wine: every program must
# have printed its summary line, since one that stopped early without a
# failing status would otherwise pass unnoticed. Prints the tests passed.
#   check-wine-totals.sh LOG SUMMARY_REGEX WHAT
# SUMMARY_REGEX matches a program's summary line and captures its count of
# passed tests as group 1; WHAT names those tests in the last line.
set -euo pipefail
log=$1 summary=$2 what=$3

programs=$(sed -nE 's/.* tests (passed|failed) out of ([0-9]+)$/\2/p' "$log" | tail -1)
finished=$(grep -cE "$summary" "$log" || true)
if [ "${programs:-0}" -eq 0 ] || [ "$finished" -ne "$programs" ]; then
  echo "Only $finished of ${programs:-0} test programs under Wine reached their summary (log $log)"
  exit 1
fi
passed=$(sed -nE "s/$summary.*/\\1/p" "$log" | awk '{ n += $1 } END { print n + 0 }')
echo "$passed $what passed under Wine"
