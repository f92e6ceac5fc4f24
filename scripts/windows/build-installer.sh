#!/usr/bin/env bash
# build-installer.sh DIST VERSION OUTDIR: makes OUTDIR/QuilvoVentas-VERSION-setup.exe
# from the program folder DIST (scripts/windows/collect-dist.sh) with NSIS
# (packaging/windows/QuilvoVentas.nsi) and prints its path.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
dist=$(realpath "$1") version=$2 out=$(realpath -m "$3")
mkdir -p "$out"
lists=$(mktemp -d)
trap 'rm -rf "$lists"' EXIT

# Installs every file of DIST; the uninstaller deletes exactly these, then
# the folders they were in, deepest first, each only when empty.
nsis_path() { printf '%s' "${1//\//\\}"; }
{
  while read -r dir; do
    printf 'SetOutPath "$INSTDIR%s"\n' "$(nsis_path "${dir#.}")"
    find "$dist/$dir" -maxdepth 1 -type f | sort | while read -r file; do printf 'File "%s"\n' "$file"; done
  done < <(cd "$dist" && find . -type d | sort)
  printf 'SetOutPath "$INSTDIR"\n'
} >"$lists/files.nsh"
{
  (cd "$dist" && find . -type f | sort) | while read -r file; do
    printf 'Delete "$INSTDIR%s"\n' "$(nsis_path "${file#.}")"
  done
  (cd "$dist" && find . -mindepth 1 -type d | sort -r) | while read -r dir; do
    printf 'RMDir "$INSTDIR%s"\n' "$(nsis_path "${dir#.}")"
  done
} >"$lists/uninstall-files.nsh"

installer="$out/QuilvoVentas-$version-setup.exe"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DOUTFILE="$installer" -DFILES="$lists/files.nsh" \
  -DUNINSTALL_FILES="$lists/uninstall-files.nsh" -DICON="$repo/app/assets/quilvo_ventas.ico" \
  -DSIZE_KB="$(du -sk "$dist" | cut -f1)" "$repo/packaging/windows/QuilvoVentas.nsi" >&2
echo "$installer"
