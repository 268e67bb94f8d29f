#!/bin/sh
# What the desktop reads passes its validators: the AppStream metadata
# (offline) and the desktop entry.
#   metadata_test.sh METAINFO DESKTOP
set -u
for tool in appstreamcli desktop-file-validate; do
    if ! command -v $tool > /dev/null; then
        echo "$tool is missing (scripts/install-deps installs it)"; exit 77
    fi
done
fail=0
appstreamcli validate --no-net --explain "$1" || fail=1
# Its warnings do not change its exit code: any message fails.
said=$(desktop-file-validate "$2" 2>&1) && [ -z "$said" ] || { echo "$said"; fail=1; }
exit $fail
