#!/usr/bin/env bash
# wine-prefix.sh PREFIX: makes a private Wine prefix in PREFIX unless one is
# there. Wine links the user's Documents, Desktop, ... folders to $HOME; here
# they are folders of the prefix itself, so the program under test never
# writes into the real home. Prints how long Wine's first start took.
set -euo pipefail
prefix=$(realpath -m "$1")  # Wine wants an absolute path
[ -f "$prefix/system.reg" ] && exit 0
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
start=$(date +%s)
mkdir -p "$prefix"
WINEPREFIX=$prefix WINEDEBUG=-all "$wine" wineboot --init >/dev/null 2>&1
WINEPREFIX=$prefix "$(dirname "$wine")/wineserver" -w
for link in "$prefix"/drive_c/users/*/*; do
  if [ -L "$link" ]; then
    rm "$link"
    mkdir "$link"
  fi
done
echo "Wine prefix $prefix made (Wine's first start): $(($(date +%s) - start)) s"
