#!/bin/sh
# The Debian package as a user gets it: built from the tree by
# scripts/package-deb (which fails on any lintian error, and on any warning
# not explained in debian/quillax.lintian-overrides), then unpacked into a
# scratch root. Debian's games layout, the desktop files and their
# validators, and the script running from /usr/games.
#   package_test.sh SOURCE WORK VERSION REFDATA
set -u
src=$1 work=$2 version=$3 refdata=$4
here=$(dirname "$0")
. "$here/../support/check.sh"

for tool in dpkg-buildpackage dh lintian appstreamcli desktop-file-validate; do
    if ! command -v $tool > /dev/null; then
        echo "$tool is missing (scripts/install-deps installs it)"; exit 77
    fi
done
if ! (cd "$src" && dpkg-checkbuilddeps); then
    echo "the package's build dependencies are missing (scripts/install-deps installs them)"; exit 77
fi

rm -rf "$work"
mkdir -p "$work"
"$src/scripts/package-deb" "$work" || exit 1

deb=$work/quillax_${version}_$(dpkg --print-architecture).deb
check "the package, named for the project's version" yes "$([ -f "$deb" ] && echo yes || echo no)"
[ -f "$deb" ] || exit 1
check "package version" "$version" "$(dpkg-deb -f "$deb" Version)"
case $(dpkg-deb -f "$deb" Depends) in
    *"timgm6mb-soundfont | fluid-soundfont-gm"*) ;;
    *) check "Depends names a soundfont" "timgm6mb-soundfont | fluid-soundfont-gm" "$(dpkg-deb -f "$deb" Depends)" ;;
esac

root=$work/root
dpkg-deb -x "$deb" "$root"
for f in usr/share/applications/org.quillax.quillax.desktop \
         usr/share/metainfo/org.quillax.quillax.metainfo.xml \
         usr/share/man/man6/quillax.6.gz \
         $(sh "$here/icons.sh" usr/share/icons) \
         usr/share/doc/quillax/copyright usr/share/doc/quillax/changelog.gz usr/share/doc/quillax/README; do
    check "in the package: $f" yes "$([ -f "$root/$f" ] && echo yes || echo no)"
done
sh "$here/metadata_test.sh" "$root/usr/share/metainfo/org.quillax.quillax.metainfo.xml" \
    "$root/usr/share/applications/org.quillax.quillax.desktop" || fail=1
check "man page names the data folder" "/usr/share/games/quillax" \
    "$(zcat "$root/usr/share/man/man6/quillax.6.gz" | grep -o '^\.I /.*' | cut -c 4-)"
sh "$here/../script/layout_check.sh" "$root" usr/games/quillax usr/lib/games/quillax \
    usr/share/games/quillax "$version" "$refdata" || fail=1
exit $fail
