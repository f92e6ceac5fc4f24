#!/usr/bin/env bash
# Builds Qt 6.4.2 for 64-bit Windows (MinGW-w64, POSIX threads) from Debian's
# own source packages, the same Qt as the Linux build, and installs it into a
# kit folder outside the checkout:
#
#   ${QUILVO_QT_WINDOWS:-$HOME/.cache/quilvo-ventas/qt-6.4.2-mingw}
#
# Each module leaves a stamp in the kit once installed, so a second run does
# nothing and an interrupted run goes on with the first missing module. The
# build folders (several GB) are deleted after each module is installed.
# Prints how long each module took and the kit's size.
#
# Host tools (moc, rcc, qmlcachegen, qsb, ...) are Debian's Linux ones; Debian
# ships no windeployqt, so scripts/windows/collect-dist.sh gathers the DLLs.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

kit=${QUILVO_QT_WINDOWS:-$HOME/.cache/quilvo-ventas/qt-6.4.2-mingw}
work=${QUILVO_QT_WINDOWS_WORK:-$(dirname "$kit")/qt-6.4.2-mingw-build}
jobs=${QUILVO_JOBS:-8}
# Debian source package and the folder name of each module, in build order;
# Qt Charts is for the reports screen. The program's backups also need zlib's
# minizip, which Debian builds for Linux only; it is built from zlib's
# sources into the same kit.
modules=(qt6-base:qtbase qt6-declarative:qtdeclarative qt6-charts:qtcharts zlib:minizip)
version=6.4.2

seconds() { date +%s; }
say() { printf 'build-qt-windows: %s\n' "$*"; }

all_built() {
  local entry
  for entry in "${modules[@]}"; do [ -f "$kit/.quilvo-built-${entry#*:}" ] || return 1; done
  [ -f "$kit/translations/qtbase_es.qm" ]
}
if all_built; then
  say "Qt $version for Windows already in $kit"
  exit 0
fi

bash "$repo/scripts/install-deps.sh"
mkdir -p "$work" "$kit"

# A private apt setup that knows only Debian's deb-src entry, so the
# machine's own sources and package lists stay untouched.
fetch_source() {
  local package=$1 apt="$work/apt"
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
  if [ ! -f "$apt/sources.list.d/debian-src.sources" ]; then
    cat >"$apt/sources.list.d/debian-src.sources" <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  fi
  local options=(-o "Dir::Etc::SourceParts=$apt/sources.list.d" -o Dir::Etc::SourceList=/dev/null
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache")
  [ -n "$(ls "$apt/lists" 2>/dev/null | grep -v partial)" ] || apt-get "${options[@]}" update >/dev/null
  (cd "$work" && apt-get "${options[@]}" source "$package" >/dev/null)
}

source_dir() { find "$work" -maxdepth 1 -type d -name "${1}-[0-9]*" | head -1; }

configure_qtbase() {
  local src=$1
  "$src/configure" -prefix "$kit" -release -opensource -confirm-license \
    -xplatform win32-g++ -qt-host-path /usr \
    -nomake examples -nomake tests \
    -schannel -no-openssl -no-dbus -no-icu \
    -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre \
    -no-feature-tabletevent -no-sql-sqlite \
    -- -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64-shared.cmake" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
}

# A static libminizip.a with a pkg-config file, linked against MinGW's static
# zlib (Debian: libz-mingw-w64-dev) so no zlib1.dll has to be shipped.
build_minizip() {
  local src=$1/contrib/minizip cc=x86_64-w64-mingw32-gcc-posix file objects=()
  mkdir -p "$kit/include/minizip" "$kit/lib/pkgconfig"
  for file in ioapi iowin32 mztools unzip zip; do
    "$cc" -O2 -c "$src/$file.c" -o "$build/$file.o"
    objects+=("$build/$file.o")
    cp "$src/$file.h" "$kit/include/minizip/"
  done
  x86_64-w64-mingw32-ar rcs "$kit/lib/libminizip.a" "${objects[@]}"
  cat >"$kit/lib/pkgconfig/minizip.pc" <<PC
prefix=$kit
libdir=\${prefix}/lib
includedir=\${prefix}/include/minizip

Name: minizip
Description: Minizip zip file manipulation library (Windows, static)
Version: 1.2.13
Libs: -L\${libdir} -lminizip -l:libz.a
Cflags: -I\${includedir}
PC
}

build_module() {
  local package=${1%%:*} module=${1#*:} start src build
  [ -f "$kit/.quilvo-built-$module" ] && return 0
  start=$(seconds)
  src=$(source_dir "$package")
  if [ -z "$src" ]; then
    fetch_source "$package"
    src=$(source_dir "$package")
  fi
  [ -n "$src" ] || { say "the sources of $package were not found in $work"; exit 1; }
  build="$work/build-$module"
  rm -rf "$build" && mkdir -p "$build"
  (
    cd "$build"
    if [ "$module" = qtbase ]; then
      configure_qtbase "$src"
    elif [ "$module" = minizip ]; then
      build_minizip "$src"
      exit 0
    else
      "$kit/bin/qt-configure-module" "$src"
    fi
    cmake --build . --parallel "$jobs"
    cmake --install .
  ) >"$work/$module.log" 2>&1 || { say "$module failed; see $work/$module.log"; tail -30 "$work/$module.log"; exit 1; }
  rm -rf "$build" "$src"
  touch "$kit/.quilvo-built-$module"
  say "$module built and installed in $(($(seconds) - start)) s"
}

total=$(seconds)
for entry in "${modules[@]}"; do build_module "$entry"; done

# Qt's own Spanish texts (standard dialogs, buttons) as Debian ships them.
mkdir -p "$kit/translations"
cp /usr/share/qt6/translations/qt*_es.qm "$kit/translations/"

rm -rf "$work"
say "Qt $version for Windows in $kit: $(du -sh "$kit" | cut -f1), built in $(($(seconds) - total)) s"
