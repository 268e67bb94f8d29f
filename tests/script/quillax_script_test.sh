#!/bin/sh
# The driving script, as the build writes it into bin/, run with stand-in
# programs that exit with chosen codes: the order of the calls, their
# arguments and the player folder. (Where each layout finds its programs and
# data is layout_check.sh's.)
set -u
script="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../support/check.sh"

# A build tree: bin/ with the script and stand-ins, data/ beside it.
setup() {
    rm -rf "$work/root" "$work/home"
    mkdir -p "$work/root/bin" "$work/root/data" "$work/home"
    cp "$script" "$work/root/bin/quillax"
    printf '0 0 1\r\n' > "$work/root/data/quillax.cfg"
    printf 'shipped' > "$work/root/data/high.dat"
    printf 'pic' > "$work/root/data/main.pic"
    for p in QLXINTRO QLXPLAY QLXCRED; do
        cat > "$work/root/bin/$p" <<STUB
#!/bin/sh
# log: program, argument as hex bytes, working directory
printf '%s %s %s\n' $p "\$(printf '%s' "\${1-}" | od -An -tx1 | tr -d ' ')" "\$(pwd -P)" >> "$work/log"
code=\$(head -n 1 "$work/codes.$p")
sed -i 1d "$work/codes.$p"
[ "$p" = QLXINTRO ] && [ "\$code" = 15 ] && echo swp > temp2.swp
exit \$code
STUB
        chmod +x "$work/root/bin/$p"
        : > "$work/codes.$p"
    done
    : > "$work/log"
}

run() {
    XDG_DATA_HOME="$work/home" "$work/root/bin/quillax" > /dev/null 2>&1
    echo $?
}

player="$work/home/quillax"

# intro, play a game (lost: 3), back to the menu with h, high scores (15), the
# view ends with 1, menu again, quit (3): credits, exit 0.
setup
printf '5\n15\n3\n' > "$work/codes.QLXINTRO"
printf '3\n1\n' > "$work/codes.QLXPLAY"
printf '0\n' > "$work/codes.QLXCRED"
code=$(run)
ppath=$(cd "$player" && pwd -P)
expected="QLXINTRO ff $ppath
QLXPLAY 706c6179 $ppath
QLXINTRO 68 $ppath
QLXPLAY 68 $ppath
QLXINTRO 68 $ppath
QLXCRED  $ppath"
check "full round" "$expected" "$(cat "$work/log")"
check "full round exit code" 0 "$code"
check "temp2.swp removed" "no" "$([ -e "$player/temp2.swp" ] && echo yes || echo no)"
check "settings seeded" "$(printf '0 0 1\r\n' | od -An -tx1)" "$(od -An -tx1 < "$player/quillax.cfg")"
check "data linked" "yes" "$([ -L "$player/main.pic" ] && echo yes || echo no)"

# A player's files survive a second run (an upgrade).
printf 'mine' > "$player/high.dat"
printf '3\n' > "$work/codes.QLXINTRO"; printf '0\n' > "$work/codes.QLXCRED"
run > /dev/null
check "high scores kept" "mine" "$(cat "$player/high.dat")"

# Error codes of the launcher end the run with that code; 0 ends at once.
for c in 10 1 0; do
    setup
    printf '%s\n' "$c" > "$work/codes.QLXINTRO"
    check "launcher code $c" "$c" "$(run)"
    check "launcher code $c: nothing else ran" 1 "$(wc -l < "$work/log" | tr -d ' ')"
done

# The window closed during a game: the run ends with 0 at once.
setup
printf '5\n' > "$work/codes.QLXINTRO"; printf '0\n' > "$work/codes.QLXPLAY"
check "game closed" 0 "$(run)"
check "game closed: no return to the launcher" 2 "$(wc -l < "$work/log" | tr -d ' ')"

# With XDG_DATA_HOME unset, the player folder is ~/.local/share/quillax.
setup
printf '3\n' > "$work/codes.QLXINTRO"; printf '0\n' > "$work/codes.QLXCRED"
code=$(env -u XDG_DATA_HOME HOME="$work/home" "$work/root/bin/quillax" > /dev/null 2>&1; echo $?)
dpath=$(cd "$work/home/.local/share/quillax" 2>/dev/null && pwd -P)
check "XDG_DATA_HOME unset: exit code" 0 "$code"
check "XDG_DATA_HOME unset: default player folder" "QLXINTRO ff $dpath" "$(head -n 1 "$work/log")"
check "XDG_DATA_HOME unset: data linked" "$(cd "$work/root/data" && pwd -P)/main.pic" "$(readlink "$dpath/main.pic")"

[ $fail -eq 0 ] && echo "all script checks passed"
exit $fail
