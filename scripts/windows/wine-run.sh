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
trap 'rm -f "$batch"' EXIT
{
  printf '@echo off\r\n'
  while IFS= read -r -d '' variable; do
    case $variable in QT_*=*) printf 'set "%s"\r\n' "$variable" ;; esac
  done < <(env -0)
  printf '"%s" %%*\r\n' "$(windows_path "$program")"
  printf 'exit /b %%errorlevel%%\r\n'
} >"$batch"
"$wine" cmd /c "$(windows_path "$batch")" "$@"
