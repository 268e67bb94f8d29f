#!/bin/sh
# The driving script finds its programs and data in the build tree and in a
# `cmake --install` prefix (the Debian package's layout is checked on the
# package itself, by tests/package/package_test.sh).
#   install_layout_test.sh BUILD BINDIR PROGDIR DATADIR VERSION
# BINDIR, PROGDIR and DATADIR are the install folders under the prefix.
set -u
build=$1 bindir=$2 progdir=$3 datadir=$4 version=$5
here=$(dirname "$0")
. "$here/../support/check.sh"
work=$(cd "$(mktemp -d)" && pwd -P)
trap 'rm -rf "$work"' EXIT

# The build tree: the script and the programs in bin/, the data in data/.
mkdir -p "$work/tree/bin"
cp -p "$build/bin/quillax" "$build/bin/QLXINTRO" "$build/bin/QLXPLAY" "$build/bin/QLXCRED" "$build/bin/QLXMSG" \
    "$build/bin/QLXCHECK" "$work/tree/bin/"
cp -Rp "$build/data" "$work/tree/data"
sh "$here/layout_check.sh" "$work/tree" bin/quillax bin data "$version" "$build/data" || fail=1

# An install into a prefix, with what the desktop reads beside the game.
if ! cmake --install "$build" --prefix "$work/prefix" > "$work/install.log" 2>&1; then
    cat "$work/install.log"; exit 1
fi
sh "$here/layout_check.sh" "$work/prefix" "$bindir/quillax" "$progdir" "$datadir" "$version" "$build/data" || fail=1
for f in share/applications/org.quillax.quillax.desktop share/metainfo/org.quillax.quillax.metainfo.xml \
         share/man/man6/quillax.6 share/doc/quillax/README $(sh "$here/../package/icons.sh" share/icons); do
    check "installed: $f" yes "$([ -f "$work/prefix/$f" ] && echo yes || echo no)"
done
exit $fail
