#!/usr/bin/env bash
# Builds the Debian packages tervalo and tervalo-dienst (debian/) with
# dpkg-buildpackage in a copy of the source tree, so the tree itself stays clean:
#   scripts/deb.sh [OUT_DIR]        (OUT_DIR: build/deb when not given)
# OUT_DIR/tervalo-VERSION/ is the copy (removed after a good build); the .deb
# files, .buildinfo and .changes are left in OUT_DIR.
set -euo pipefail

bron=$(cd "$(dirname "$0")/.." && pwd)
uit=${1:-$bron/build/deb}
case $uit in
  /*) ;;
  *) uit=$PWD/$uit ;;
esac
versie=$(dpkg-parsechangelog -l "$bron/debian/changelog" -S Version)
kopie=$uit/tervalo-$versie

rm -rf -- "$uit"
mkdir -p -- "$kopie"
# The files of the checkout (tracked, and new ones git does not ignore); without git,
# everything but build/ and .git.
if git -C "$bron" rev-parse --show-toplevel >/dev/null 2>&1; then
  (cd "$bron" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf -) | tar -xf - -C "$kopie"
else
  tar -C "$bron" --exclude=./build --exclude=./.git -cf - . | tar -xf - -C "$kopie"
fi

# Two cores at most; no -dbgsym packages beside the two.
DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }parallel=2 noddebs"
export DEB_BUILD_OPTIONS
# ccache when present, with the user's own cache (debhelper points HOME elsewhere).
if command -v ccache >/dev/null; then
  export TERVALO_CCACHE=1
  CCACHE_DIR=$(ccache -k cache_dir)
  # The debug information names no build folder (dpkg-buildflags map it to .): builds in
  # another copy may share the cache.
  export CCACHE_DIR CCACHE_BASEDIR=$kopie CCACHE_NOHASHDIR=1
fi

(cd "$kopie" && dpkg-buildpackage -b -us -uc)
rm -rf -- "$kopie"
echo
echo "Packages in $uit:"
ls -1 "$uit"/*.deb
