#!/usr/bin/env bash
# Gathers a Windows program and everything it loads into one folder, the
# folder the installer ships (Debian has no windeployqt):
#
#   collect-dist.sh KIT DIST QML_SOURCE_DIR PROGRAM.exe...
#
#   DIST/<program>.exe, the DLLs they import (found recursively with objdump:
#   Qt's, MinGW's libstdc++/libgcc/libwinpthread), qt.conf, plugins/
#   (platforms, tls, imageformats), qml/ (the modules QML_SOURCE_DIR imports,
#   as the host qmlimportscanner lists them) and translations/ (Qt's Spanish
#   texts).
set -euo pipefail
kit=$1 dist=$2 qml_source=$3
shift 3
objdump=x86_64-w64-mingw32-objdump
# Where a DLL that Windows itself does not ship is looked for.
dll_dirs=("$kit/bin" "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")"
  /usr/x86_64-w64-mingw32/lib)

mkdir -p "$dist"
declare -A seen=()
find_dll() {
  local dir found
  for dir in "${dll_dirs[@]}"; do
    found=$(find "$dir" -maxdepth 1 -iname "$1" -print -quit 2>/dev/null)
    [ -n "$found" ] && { echo "$found"; return 0; }
  done
  return 0
}
# Copies every DLL that `pe` imports and is not Windows' own, then theirs.
copy_imports() {
  local pe=$1 name path
  while read -r name; do
    [ -n "${seen[${name,,}]:-}" ] && continue
    seen[${name,,}]=1
    path=$(find_dll "$name")
    [ -z "$path" ] && continue  # a system DLL (kernel32, user32, ...)
    cp "$path" "$dist/"
    copy_imports "$path"
  done < <("$objdump" -p "$pe" | sed -n 's/^\s*DLL Name: //p')
}

for program in "$@"; do
  cp "$program" "$dist/"
  copy_imports "$program"
done

cat >"$dist/qt.conf" <<'CONF'
[Paths]
Prefix = .
Plugins = plugins
QmlImports = qml
Translations = translations
CONF

for kind in platforms tls imageformats; do
  mkdir -p "$dist/plugins/$kind"
  for plugin in "$kit/plugins/$kind"/*.dll; do
    [ "$kind" = platforms ] && [ "$(basename "$plugin")" != qwindows.dll ] && continue
    cp "$plugin" "$dist/plugins/$kind/"
    copy_imports "$plugin"
  done
done

# Each module qmlimportscanner names, with its own files only (its
# submodules are named on their own); the file dialog's implementation is
# loaded at run time, so the scanner cannot see it.
modules=$(/usr/lib/qt6/libexec/qmlimportscanner -rootPath "$qml_source" -importPath "$kit/qml" |
  sed -n 's/^ *"path": "\(.*\)",\?$/\1/p' | sort -u)
modules+=$'\n'"$kit/qml/QtQuick/Dialogs"$'\n'"$kit/qml/QtQuick/Dialogs/quickimpl"
while read -r module; do
  [ -d "$module" ] || continue
  # The window is Material only (qtquickcontrols2.conf); Basic is its fallback.
  case ${module#"$kit/qml/"} in QtQuick/Controls/Fusion* | QtQuick/Controls/Imagine* | QtQuick/Controls/Universal* | \
    QtQuick/Controls/Windows* | QtQuick/NativeStyle*) continue ;;
  esac
  target="$dist/qml/${module#"$kit/qml/"}"
  mkdir -p "$target"
  find "$module" -maxdepth 1 -type f -exec cp {} "$target/" \;
  for plugin in "$target"/*.dll; do [ -e "$plugin" ] && copy_imports "$plugin"; done
done <<<"$modules"

mkdir -p "$dist/translations"
cp "$kit/translations/qtbase_es.qm" "$kit/translations/qtdeclarative_es.qm" "$dist/translations/"

# Debug sections out; the export tables (the stack traces' names) stay.
find "$dist" \( -iname '*.dll' -o -iname '*.exe' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
