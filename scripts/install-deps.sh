#!/usr/bin/env bash
# Installs every Debian 12 package the project needs to build, test, run and
# benchmark. Safe to run again; does nothing when everything is present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev libleveldb-dev zlib1g-dev libzip-dev libminizip-dev zip unzip python3
  qt6-base-dev qt6-declarative-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtqml-workerscript
  qml6-module-qtquick-dialogs qml6-module-qttest qml6-module-qtqml-models qml6-module-qt-labs-platform
  qml6-module-qt5compat-graphicaleffects
  # qmllint's description of QtQml's own types (the test "qmllint").
  qml6-module-qtqml
  # Screen readers told which controls are disabled (app/widgets/accessible_items.cpp).
  qt6-declarative-private-dev
  fonts-material-design-icons-iconfont fonts-noto-color-emoji libgl-dev
  # The programs' heap (heap/CMakeLists.txt).
  libjemalloc-dev
  locales dbus-daemon
  # The accessibility test: a private D-Bus session, the AT-SPI bus, a virtual
  # X display (the offscreen platform exposes no accessibility) and a walker.
  dbus at-spi2-core xvfb xauth python3-pyatspi gir1.2-atspi-2.0
  # Fuzzing (clang's libFuzzer) and the Windows cross build run under Wine.
  clang libclang-rt-14-dev
  g++-mingw-w64-x86-64 googletest wine64
  # Qt for Windows built from Debian's sources (scripts/build-qt-windows.sh):
  # apt-get source unpacks with dpkg-source; Qt's shaders are baked on the host.
  dpkg-dev qt6-shader-baker qt6-shadertools-dev
  # The Windows program: its minizip's zlib, its text fonts, its installer,
  # its window driven (xdotool) and pictured (xwd) under Wine.
  libz-mingw-w64-dev fonts-dejavu-core nsis xdotool x11-apps
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# A decimal-comma locale, so that the tests can check that money texts ignore
# the process locale.
if ! locale -a 2>/dev/null | grep -qi '^es_ES\.utf-\?8$'; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" sed -i 's/^# *\(es_ES\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^es_ES.UTF-8 UTF-8' /etc/locale.gen || echo 'es_ES.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo_cmd[@]}" locale-gen
fi
