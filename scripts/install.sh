#!/usr/bin/env bash
# Installs a built tree for the current user, no root needed:
#   scripts/install.sh BUILD_DIR [PREFIX]        (PREFIX: ~/.local when not given)
# PREFIX/lib/tervalo/tervalo-widget   the program; its config.json will live beside it
# PREFIX/bin/tervalo-widget           a symbolic link to it
# PREFIX/share/applications/tervalo-widget.desktop, PREFIX/share/icons/hicolor/scalable/apps/tervalo.svg
# Installing over an installed copy keeps its config.json. scripts/uninstall.sh removes it again.
set -euo pipefail

bouw=${1:?usage: scripts/install.sh BUILD_DIR [PREFIX]}
prefix=${2:-$HOME/.local}
case $prefix in
  /*) ;;
  *) prefix=$PWD/$prefix ;;
esac

if [ ! -x "$bouw/tervalo-widget" ]; then
  echo "no built program in $bouw (build it first, e.g. make install)" >&2
  exit 1
fi

cmake --install "$bouw" --prefix "$prefix"

echo
echo "Tervalo is installed: start it with $prefix/bin/tervalo-widget or from the menu (Tervalo)."
case ":$PATH:" in
  *":$prefix/bin:"*) ;;
  *) echo "Note: $prefix/bin is not on PATH, so the command 'tervalo-widget' alone is not found." ;;
esac
