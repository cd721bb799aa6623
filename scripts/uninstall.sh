#!/usr/bin/env bash
# Removes what scripts/install.sh put under PREFIX (~/.local when not given):
#   scripts/uninstall.sh [PREFIX]        PURGE=1 in the environment removes config.json too
# The files are those listed in PREFIX/lib/tervalo/install_manifest.txt, written
# by the install. The login autostart entry goes too when it starts this
# installed program. The settings (config.json) stay unless PURGE=1; the
# program directory goes when nothing else is left in it.
set -euo pipefail

prefix=${1:-$HOME/.local}
case $prefix in
  /*) ;;
  *) prefix=$PWD/$prefix ;;
esac
prefix=${prefix%/}
map=$prefix/lib/tervalo
lijst=$map/install_manifest.txt

if [ ! -f "$lijst" ]; then
  echo "no Tervalo installation under $prefix ($lijst is missing)" >&2
  exit 1
fi

# The Exec= value the program writes for its own path (core/autostart.cpp):
# quoted when the path holds a reserved character, with ", \`, \$ and \
# escaped inside the quotes, % doubled, and then every \ written twice.
exec_waarde() {
  local pad=$1 arg="" c i quoten=0
  local gereserveerd=$' \t\n"\'\\><~|&;$*?#()`'
  for ((i = 0; i < ${#pad}; i++)); do
    c=${pad:i:1}
    [[ $gereserveerd == *"$c"* ]] && quoten=1
  done
  for ((i = 0; i < ${#pad}; i++)); do
    c=${pad:i:1}
    if ((quoten)) && [[ $c == '"' || $c == '`' || $c == '$' || $c == '\' ]]; then arg+='\'; fi
    [[ $c == % ]] && arg+=%
    arg+=$c
  done
  ((quoten)) && arg="\"$arg\""
  local waarde=""
  for ((i = 0; i < ${#arg}; i++)); do
    c=${arg:i:1}
    case $c in
      '\') waarde+='\\' ;;
      $'\n') waarde+='\n' ;;
      $'\t') waarde+='\t' ;;
      $'\r') waarde+='\r' ;;
      *) waarde+=$c ;;
    esac
  done
  printf '%s' "$waarde"
}

# The program's real place, as its autostart entry names it, while it is still there.
programma=""
if [ -e "$map/tervalo-widget" ]; then
  programma=$(realpath -e -- "$map/tervalo-widget")
fi

while IFS= read -r rel || [ -n "$rel" ]; do
  [ -n "$rel" ] || continue
  # Only paths inside the prefix, and never a directory.
  case "/$rel/" in
    //* | */../* | */./*)
      echo "skipped (not a path inside $prefix): $rel" >&2
      continue
      ;;
  esac
  pad=$prefix/$rel
  if [ -L "$pad" ] || [ -f "$pad" ]; then
    rm -f -- "$pad"
    echo "Removed: $pad"
  fi
done <"$lijst"
rm -f -- "$lijst"

autostart=${HOME:?}/.config/autostart/tervalo-widget.desktop
if [ -f "$autostart" ]; then
  regel=$(grep -m1 '^Exec=' "$autostart" || true)
  if [ -n "$programma" ] &&
     { [ "$regel" = "Exec=$(exec_waarde "$programma")" ] ||
       [ "$regel" = "Exec=$(exec_waarde "$prefix/bin/tervalo-widget")" ]; }; then
    rm -f -- "$autostart"
    echo "Removed: $autostart"
  else
    echo "Kept: $autostart (it starts another copy: ${regel#Exec=})"
  fi
fi

if [ "${PURGE:-}" = 1 ] && [ -f "$map/config.json" ]; then
  rm -f -- "$map/config.json"
  echo "Removed: $map/config.json"
elif [ -f "$map/config.json" ]; then
  echo "Kept: $map/config.json (your settings; PURGE=1 removes them)"
fi
rmdir -- "$map" 2>/dev/null && echo "Removed: $map" || true
