#!/usr/bin/env bash
# wine-run.sh PROGRAM.exe [ARGS...]: runs a Windows program under Wine with
# this environment's QT_* variables, which Wine does not hand on to Windows
# programs (QT_QPA_PLATFORM, QT_QUICK_BACKEND, QT_FORCE_STDERR_LOGGING, ...).
# A batch file sets them on the Windows side and then starts the program;
# its exit status is the program's.
set -euo pipefail
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
program=$1
shift

windows_path() { printf 'Z:%s' "$(realpath "$1" | tr / '\\')"; }

batch=$(mktemp --suffix=.bat)
{
  printf '@echo off\r\n'
  while IFS= read -r -d '' variable; do
    case $variable in QT_*=* | QV4_*=*) printf 'set "%s"\r\n' "$variable" ;; esac
  done < <(env -0)
  printf '"%s" %%*\r\n' "$(windows_path "$program")"
  printf 'exit /b %%errorlevel%%\r\n'
} >"$batch"

# Under Wine a Qt Test program now and then never finishes exiting once its
# last test is done: the process's end stops a thread that is itself ending
# and holds Wine's thread list, and the main thread then waits for that list
# for ever. Such a program has printed its totals; it is ended here after a
# grace period, with the status its totals give, and a line says so.
grace=${QUILVO_WINE_EXIT_GRACE:-20}
output=$(mktemp)
trap 'rm -f "$batch" "$output"' EXIT
"$wine" cmd /c "$(windows_path "$batch")" "$@" >"$output" 2>&1 &
runner=$!
tail -n +1 -f --pid="$runner" "$output" &
printer=$!
finished_at=""
while kill -0 "$runner" 2>/dev/null; do
  sleep 1
  if [ -z "$finished_at" ] && grep -q '^\*\*\*\*\*\*\*\*\* Finished testing of ' "$output"; then
    finished_at=$SECONDS
  fi
  if [ -n "$finished_at" ] && ((SECONDS - finished_at >= grace)); then
    pkill -KILL -f "^$(windows_path "$program" | sed 's/[][\\.^$*]/\\&/g')" 2>/dev/null || true
    kill -KILL "$runner" 2>/dev/null || true
    wait "$printer" 2>/dev/null || true
    echo "wine-run: $(basename "$program") printed its totals but did not exit within ${grace} s under Wine; ended it"
    grep -qE '^Totals: [0-9]+ passed, 0 failed' "$output"
    exit $?
  fi
done
wait "$printer" 2>/dev/null || true
wait "$runner"
