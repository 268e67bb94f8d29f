#!/bin/sh
# Does the driving script of one layout find its own programs and data?
#   layout_check.sh ROOT SCRIPT PROGS DATA VERSION REFDATA
# ROOT holds the layout (a scratch copy: the programs in it are replaced);
# SCRIPT, PROGS and DATA are the script, the programs' folder and the data
# folder inside it; REFDATA is the build's data folder, the full set of files.
#
# The real programs and the full data must be where they belong. Then the
# programs are replaced by stand-ins that log where they run from, and the
# script is started through a link in another folder, the way a user's ~/bin
# or a desktop launcher reaches it: it must print VERSION for --version, run
# the stand-ins of PROGS and link the player's data to DATA.
set -u
root=$(cd "$1" && pwd -P)
script=$2 progs=$3 data=$4 version=$5 refdata=$6
. "$(dirname "$0")/../support/check.sh"
work=$(cd "$(mktemp -d)" && pwd -P)
trap 'rm -rf "$work"' EXIT

# The programs, the data, and only the script on the PATH.
for p in QLXINTRO QLXPLAY QLXCRED QLXMSG QLXCHECK; do
    check "$progs/$p is the real program" "ELF" "$(head -c 4 "$root/$progs/$p" 2> /dev/null | tail -c 3)"
done
check "$data holds the whole data set" "$(ls "$refdata")" "$(ls "$root/$data" 2> /dev/null)"
bindir=$(dirname "$script")
if [ "$bindir" != "$progs" ]; then
    check "only the script in $bindir" "quillax" "$(ls "$root/$bindir")"
fi

mkdir "$work/userbin" "$work/home"
ln -s "$root/$script" "$work/userbin/quillax"
shown=$("$work/userbin/quillax" --version)
check "--version prints the version, exit 0" "quillax $version, 0" "$shown, $?"

for p in QLXINTRO QLXPLAY QLXCRED; do
    cat > "$root/$progs/$p" << STUB
#!/bin/sh
echo "$p \$(dirname "\$(readlink -f "\$0")") \$(pwd -P)" >> "$work/log"
case $p in QLXINTRO) exit 3 ;; *) exit 0 ;; esac
STUB
done
(cd / && XDG_DATA_HOME="$work/home" "$work/userbin/quillax" > "$work/out" 2>&1)
check "run's exit code" 0 "$?"
player=$work/home/quillax
check "programs run from $progs in the player folder" "QLXINTRO $root/$progs $player
QLXCRED $root/$progs $player" "$(cat "$work/log" 2> /dev/null)"
check "player's data linked to $data" "$root/$data/main.pic" "$(readlink "$player/main.pic")"
check "player's settings seeded from $data" "$(cat "$root/$data/quillax.cfg")" "$(cat "$player/quillax.cfg")"

[ $fail -eq 0 ] && echo "layout $root: script, programs and data found"
exit $fail
