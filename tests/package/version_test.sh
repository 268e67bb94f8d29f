#!/bin/sh
# One version everywhere: the project's (CMake) in the script's --version,
# the man page, the AppStream release and debian/changelog, whose newest
# entry also carries the release date.
#   version_test.sh SOURCE BUILD VERSION DATE
set -u
src=$1 build=$2 version=$3 date=$4
. "$(dirname "$0")/../support/check.sh"

top=$(head -n 1 "$src/debian/changelog")
check "debian/changelog's newest version" "quillax ($version)" "${top%% *} $(echo "$top" | cut -d ' ' -f 2)"
stamp=$(sed -n 's/^ -- .*>  //p' "$src/debian/changelog" | head -n 1)
check "debian/changelog's newest date" "$date" "$(date -u -d "$stamp" +%F 2>&1)"

check "--version" "quillax $version" "$("$build/bin/quillax" --version)"
check "man page" ".TH QUILLAX 6 \"$date\" \"Quillax $version\" \"Games\"" \
    "$(head -n 1 "$build/scripts/install/quillax.6")"
check "AppStream release" "<release version=\"$version\" date=\"$date\">" \
    "$(grep -o '<release [^>]*>' "$build/scripts/install/org.quillax.quillax.metainfo.xml")"
exit $fail
