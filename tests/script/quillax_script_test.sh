#!/bin/sh
# The driving script, as the build writes it into bin/, run with stand-in
# programs that exit with chosen codes: the order of the calls, their
# arguments, their environment and the player folder; the options, the check
# of the data folder, and HOME and XDG_DATA_HOME. (Where each layout finds its
# programs and data is layout_check.sh's.)
set -u
script="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../support/check.sh"

# The data folder's MANIFEST as the generator writes it: NAME SIZE SHA256.
manifest() {
    (cd "$work/root/data" && for f in $(ls | grep -v '^MANIFEST$'); do
        echo "$f $(wc -c < "$f" | tr -d ' ') $(sha256sum < "$f" | cut -d ' ' -f 1)"
    done) > "$work/root/data/MANIFEST"
}

# A build tree: bin/ with the script and stand-ins, data/ beside it.
setup() {
    rm -rf "$work/root" "$work/home"
    mkdir -p "$work/root/bin" "$work/root/data" "$work/home"
    cp "$script" "$work/root/bin/quillax"
    printf '0 0 1\r\n' > "$work/root/data/quillax.cfg"
    printf 'shipped' > "$work/root/data/high.dat"
    printf 'pic' > "$work/root/data/main.pic"
    head -c 308234 /dev/zero > "$work/root/data/playscr.pic"
    manifest
    for p in QLXINTRO QLXPLAY QLXCRED; do
        cat > "$work/root/bin/$p" <<STUB
#!/bin/sh
# log: program, argument as hex bytes, working directory
printf '%s %s %s\n' $p "\$(printf '%s' "\${1-}" | od -An -tx1 | tr -d ' ')" "\$(pwd -P)" >> "$work/log"
echo "$p QLX_WINDOW=\${QLX_WINDOW-unset}" >> "$work/env"
echo "$p record=\${QLX_RECORD-unset} replay=\${QLX_REPLAY-unset} speed=\${QLX_REPLAY_SPEED-unset}" >> "$work/replays"
[ -n "\${QLX_RECORD-}" ] && mkdir -p replays && : > "\$QLX_RECORD"
code=\$(head -n 1 "$work/codes.$p")
sed -i 1d "$work/codes.$p"
[ "$p" = QLXINTRO ] && [ "\$code" = 15 ] && echo swp > temp2.swp
# "wait": runs until a signal ends it, its process id in pid.$p.
[ "\$code" = wait ] && echo \$\$ > "$work/pid.$p" && exec sleep 60
exit \$code
STUB
        chmod +x "$work/root/bin/$p"
        : > "$work/codes.$p"
    done
    # The message program: what it was to show, and where.
    cat > "$work/root/bin/QLXMSG" <<STUB
#!/bin/sh
printf '%s|%s\n' "\$1" "\$(pwd -P)" >> "$work/msg"
STUB
    chmod +x "$work/root/bin/QLXMSG"
    # The checker: its arguments and folder; --entry N names a file.
    cat > "$work/root/bin/QLXCHECK" <<STUB
#!/bin/sh
echo "QLXCHECK \$* \$(pwd -P)" >> "$work/check"
[ "\$1" = --entry ] && echo "replays/high-\$2.qlr"
code=\$(head -n 1 "$work/codes.QLXCHECK" 2>/dev/null)
exit \${code:-0}
STUB
    chmod +x "$work/root/bin/QLXCHECK"
    : > "$work/codes.QLXCHECK"
    rm -f "$work"/pid.*
    : > "$work/log"
    : > "$work/env"
    : > "$work/msg"
    : > "$work/replays"
    : > "$work/check"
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
check "the manifest is linked" "yes" "$([ -L "$player/MANIFEST" ] && echo yes || echo no)"
check "a game is recorded, the high-score view is not" "QLXPLAY record=replays/last.qlr replay=unset speed=unset
QLXPLAY record=unset replay=unset speed=unset" "$(grep QLXPLAY "$work/replays")"
check "the game's recording sealed in the player folder" "QLXCHECK --seal replays/last.qlr $ppath" "$(cat "$work/check")"
check "the launcher and the credits are not recorded" "QLXINTRO record=unset" "$(grep QLXINTRO "$work/replays" | sort -u | cut -d ' ' -f 1-2)"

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

# ---- Options ----
# run_opts OPTION...: exit code, standard output and standard error apart.
run_opts() {
    XDG_DATA_HOME="$work/home" "$work/root/bin/quillax" "$@" > "$work/out" 2> "$work/err"
    echo $?
}
for opt in --help -h; do
    setup
    check "$opt: exit code" 0 "$(run_opts --window "$opt" --no-intro)"
    check "$opt: the usage on standard output" "Usage: quillax [OPTION]..." "$(head -n 1 "$work/out")"
    check "$opt: every option in the usage" "5" "$(grep -c -e --fullscreen -e --window -e --no-intro -e --help -e --version "$work/out")"
    check "$opt: nothing ran" "" "$(cat "$work/log")"
done
setup
check "--version: exit code" 0 "$(run_opts --version)"
check "--version: the version" "quillax " "$(cut -c 1-8 "$work/out")"
check "--version: nothing ran" "" "$(cat "$work/log")"
# A usage error is one whatever the order; "--" ends the options, and the
# script takes no argument after it either.
for args in "--bogus|unknown option '--bogus'" "-x|unknown option '-x'" "--fullscreen=1|unknown option '--fullscreen=1'" \
            "play|unexpected argument 'play'" "--help --bogus|unknown option '--bogus'" \
            "--bogus --help|unknown option '--bogus'" "--version play|unexpected argument 'play'" \
            "-- --help|unexpected argument '--help'" "--no-intro -- x|unexpected argument 'x'"; do
    said=${args#*|}
    setup
    # shellcheck disable=SC2086
    check "$args: exit code" 2 "$(run_opts --window ${args%|*})"
    check "$args: named on standard error" "quillax: $said" "$(head -n 1 "$work/err")"
    check "$args: the usage on standard error" "yes" "$(grep -q 'Usage: quillax' "$work/err" && echo yes || echo no)"
    check "$args: nothing on standard output" "" "$(cat "$work/out")"
    check "$args: nothing ran" "" "$(cat "$work/log")"
done
setup
printf '3\n' > "$work/codes.QLXINTRO"; printf '0\n' > "$work/codes.QLXCRED"
check "-- alone ends the options: exit code" 0 "$(run_opts --no-intro --)"
check "-- alone ends the options: the run" "QLXINTRO 68 $ppath" "$(head -n 1 "$work/log")"

# --no-intro starts the launcher with h; --fullscreen and --window reach every
# program of the run as QLX_WINDOW (the last one given wins); without them a
# QLX_WINDOW of the caller's does not.
setup
printf '5\n3\n' > "$work/codes.QLXINTRO"; printf '3\n' > "$work/codes.QLXPLAY"; printf '0\n' > "$work/codes.QLXCRED"
check "--no-intro --window --fullscreen: exit code" 0 "$(run_opts --no-intro --window --fullscreen)"
check "--no-intro: the launcher without the introduction" "QLXINTRO 68 $ppath" "$(head -n 1 "$work/log")"
check "--fullscreen: every program's QLX_WINDOW" "QLXINTRO QLX_WINDOW=fullscreen
QLXPLAY QLX_WINDOW=fullscreen
QLXINTRO QLX_WINDOW=fullscreen
QLXCRED QLX_WINDOW=fullscreen" "$(cat "$work/env")"
setup
printf '3\n' > "$work/codes.QLXINTRO"; printf '0\n' > "$work/codes.QLXCRED"
run_opts --window > /dev/null
check "--window: QLX_WINDOW" "QLXINTRO QLX_WINDOW=window" "$(head -n 1 "$work/env")"
setup
printf '3\n' > "$work/codes.QLXINTRO"; printf '0\n' > "$work/codes.QLXCRED"
QLX_WINDOW=fullscreen run_opts > /dev/null
check "no option: no QLX_WINDOW" "QLXINTRO QLX_WINDOW=unset" "$(head -n 1 "$work/env")"

# ---- Recorded games ----
# --replay plays one in the window (QLX_REPLAY, QLX_REPLAY_SPEED) and nothing
# else; --verify hands it to the checker. A file is named from where the
# script was started; "last" and 1 to 10 are the player folder's.
setup
printf '0\n' > "$work/codes.QLXPLAY"
check "--replay last: exit code" 0 "$(run_opts --replay last)"
check "--replay last: the recording, at its speed" "QLXPLAY record=unset replay=replays/last.qlr speed=1" "$(cat "$work/replays")"
check "--replay last: in the player folder" "QLXPLAY 7265706c6179 $ppath" "$(cat "$work/log")"
setup
printf '1\n' > "$work/codes.QLXPLAY"
mkdir -p "$work/here"
code=$(cd "$work/here" && XDG_DATA_HOME="$work/home" "$work/root/bin/quillax" --speed=4 --replay=mine.qlr > /dev/null 2>&1; echo $?)
check "--replay FILE: the player's exit code" 1 "$code"
check "--replay FILE --speed=4: from where it was started" "QLXPLAY record=unset replay=$work/here/mine.qlr speed=4" "$(cat "$work/replays")"
setup
printf '0\n' > "$work/codes.QLXPLAY"
check "--replay 3: exit code" 0 "$(run_opts --replay 3)"
check "--replay 3: the table's recording" "QLXPLAY record=unset replay=replays/high-3.qlr speed=1" "$(cat "$work/replays")"
check "--replay 3: asked of the checker" "QLXCHECK --entry 3 $ppath" "$(cat "$work/check")"
setup
printf '1\n' > "$work/codes.QLXCHECK"
check "--replay 7 without a recording: exit code" 1 "$(run_opts --replay 7)"
check "--replay 7 without a recording: said" "quillax: entry 7 of the high-score table has no recording" "$(cat "$work/err")"
check "--replay 7 without a recording: nothing played" "" "$(cat "$work/log")"
setup
printf '1\n' > "$work/codes.QLXCHECK"
check "--verify /abs.qlr: the checker's exit code" 1 "$(run_opts --verify /abs.qlr)"
check "--verify /abs.qlr: the checker alone" "QLXCHECK /abs.qlr $ppath" "$(cat "$work/check")$(cat "$work/log")"
setup
check "--verify last" "QLXCHECK replays/last.qlr $ppath" "$(run_opts --verify last > /dev/null; cat "$work/check")"
# A recording the checker cannot seal is said, and the run goes on as before.
setup
printf '5\n3\n' > "$work/codes.QLXINTRO"; printf '3\n' > "$work/codes.QLXPLAY"; printf '0\n' > "$work/codes.QLXCRED"
printf '1\n' > "$work/codes.QLXCHECK"
check "not sealed: exit code" 0 "$(run_opts --no-intro --text=terminal)"
check "not sealed: said" "quillax: the game just played does not play back the same from its recording" "$(cat "$work/err")"
check "not sealed: back to the menu in the player folder" "QLXINTRO 68 $ppath" "$(sed -n 3p "$work/log")"
# The same from the desktop: the message in the window, then the menu, in
# the player folder still.
setup
printf '5\n3\n' > "$work/codes.QLXINTRO"; printf '3\n' > "$work/codes.QLXPLAY"; printf '0\n' > "$work/codes.QLXCRED"
printf '1\n' > "$work/codes.QLXCHECK"
check "not sealed, window: exit code" 0 "$(run_opts --no-intro --text=window)"
check "not sealed, window: shown" "quillax: the game just played does not play back the same from its recording|$ppath" "$(cat "$work/msg")"
check "not sealed, window: back to the menu in the player folder" "QLXINTRO 68 $ppath" "$(sed -n 3p "$work/log")"
for bad in "--replay" "--verify" "--speed=fast --replay last" "--speed=1.2.3 --replay last" "--replay last --verify last"; do
    setup
    # shellcheck disable=SC2086
    check "$bad: exit code" 2 "$(run_opts $bad)"
    check "$bad: said" "yes" "$(grep -q '^quillax: ' "$work/err" && echo yes || echo no)"
    check "$bad: nothing ran" "" "$(cat "$work/log" "$work/check")"
done

# ---- The data folder holds every file of its manifest, whole ----
datadir() { (cd "$work/root/data" && pwd -P); }
setup
truncate -s 1000 "$work/root/data/playscr.pic"
check "cut file: exit code" 1 "$(run_opts)"
check "cut file: named with its size" "quillax: the game data in $(datadir) is damaged: playscr.pic (1000 bytes, 308,234 expected)" "$(cat "$work/err")"
check "cut file: nothing ran" "" "$(cat "$work/log")"
check "cut file: no player folder made" "no" "$([ -e "$player" ] && echo yes || echo no)"
# With no terminal the message shows in the window too, from a scratch
# folder that is gone afterwards; on a terminal it stays there alone.
check "cut file: in the window" "$(cat "$work/err")" "$(cut -d '|' -f 1 "$work/msg")"
msgdir=$(cut -d '|' -f 2 "$work/msg")
check "cut file: the window's scratch folder is gone" "no" "$([ -n "$msgdir" ] && [ -e "$msgdir" ] && echo yes || echo no)"
: > "$work/msg"
check "cut file, QLX_TEXT=terminal: exit code" 1 "$(QLX_TEXT=terminal run_opts)"
check "cut file, QLX_TEXT=terminal: not in the window" "" "$(cat "$work/msg")"
run_opts --text=window > /dev/null
check "cut file, --text=window: in the window" 1 "$(wc -l < "$work/msg" | tr -d ' ')"

# Missing, changed in place, unreadable, a FIFO: each named, in the
# manifest's order; nothing waits on the FIFO.
setup
rm "$work/root/data/main.pic"
printf 'SHIPPED' > "$work/root/data/high.dat"
rm "$work/root/data/quillax.cfg" && mkfifo "$work/root/data/quillax.cfg"
printf 'x' > "$work/root/data/high.dat.unlisted"
check "damaged data: exit code" 1 "$(run_opts)"
check "damaged data: named" "quillax: the game data in $(datadir) is damaged: high.dat (its contents differ), main.pic (missing), quillax.cfg (cannot be read)" "$(cat "$work/err")"

# A player's own copy in the player folder stands for a damaged shipped file.
setup
mkdir -p "$player" && printf 'my own' > "$player/main.pic"
printf 'damaged' > "$work/root/data/main.pic"
printf '3\n' > "$work/codes.QLXINTRO"; printf '0\n' > "$work/codes.QLXCRED"
check "the player's own copy: exit code" 0 "$(run_opts)"
check "the player's own copy: kept" "my own" "$(cat "$player/main.pic")"
rm -f "$player/main.pic" && ln -s "$work/root/data/main.pic" "$player/main.pic"
check "a link is no copy of the player's" 1 "$(run_opts)"

# Many damaged files: ten named, and how many more.
setup
for i in 01 02 03 04 05 06 07 08 09 10 11 12; do printf '%s' "$i" > "$work/root/data/f$i.dat"; done
manifest
rm "$work/root/data"/f*.dat
run_opts > /dev/null
check "many damaged files: ten named, the rest counted" "f10.dat (missing) and 2 more" "$(sed 's/.*, //' "$work/err")"

# The manifest itself: missing, empty, not a list (binary garbage with
# terminal escapes, a path, a line of its own making), unreadable. Its bytes
# never reach the output.
for case in missing empty garbage path spaces unreadable; do
    setup
    m=$work/root/data/MANIFEST
    case $case in
        missing) rm "$m"; said="is missing" ;;
        empty) : > "$m"; said="is empty" ;;
        garbage) printf '\033]0;title\007\033[2J\377\376 x\n' > "$m"; said="is not a list of files" ;;
        path) printf '../data/main.pic 3 %064d\n' 0 > "$m"; said="is not a list of files" ;;
        spaces) sed -i 's/ /  /' "$m"; said="is not a list of files" ;;
        unreadable) chmod 000 "$m"; said="cannot be read"
            [ -r "$m" ] && continue ;; # root reads it all the same
    esac
    check "manifest $case: exit code" 1 "$(run_opts)"
    check "manifest $case: said" "quillax: the game data in $(datadir) is damaged: its list of files (MANIFEST) $said" "$(cat "$work/err")"
    check "manifest $case: nothing ran" "" "$(cat "$work/log")"
done

# ---- HOME and XDG_DATA_HOME ----
setup
code=$(env -u XDG_DATA_HOME -u HOME "$work/root/bin/quillax" > "$work/out" 2> "$work/err"; echo $?)
check "neither HOME nor XDG_DATA_HOME: exit code" 1 "$code"
check "neither HOME nor XDG_DATA_HOME: the script's own message" "quillax: neither HOME nor XDG_DATA_HOME is set: there is no folder for your settings and high scores" "$(cat "$work/err")"
check "neither HOME nor XDG_DATA_HOME: nothing ran" "" "$(cat "$work/log")"
setup
code=$(cd "$work" && env -u HOME XDG_DATA_HOME=home "$work/root/bin/quillax" > /dev/null 2> "$work/err"; echo $?)
check "relative XDG_DATA_HOME, no HOME: exit code" 1 "$code"
setup
printf '3\n' > "$work/codes.QLXINTRO"; printf '0\n' > "$work/codes.QLXCRED"
code=$(cd "$work" && HOME="$work/home" XDG_DATA_HOME=rel "$work/root/bin/quillax" > /dev/null 2>&1; echo $?)
check "relative XDG_DATA_HOME: exit code" 0 "$code"
check "relative XDG_DATA_HOME: ignored for ~/.local/share" "QLXINTRO ff $dpath" "$(head -n 1 "$work/log")"
check "relative XDG_DATA_HOME: no folder made under it" "no" "$([ -e "$work/rel" ] && echo yes || echo no)"

# ---- A player folder that cannot be written ----
# One line says so (not one for each file), and nothing runs. The folder is
# another user's: root writes anywhere, so as root the script runs as nobody.
as_other_user() {
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"
    else
        "$@"
    fi
}
setup
mkdir -p "$player"
chmod 777 "$work" # the stand-ins write their logs there
chmod 755 "$work/home" "$player"
chmod -R a+rX "$work/root"
chmod a+rw "$work"/codes.* "$work/log" "$work/env" "$work/msg" "$work/replays" "$work/check"
[ "$(id -u)" -eq 0 ] || chmod 555 "$player"
code=$(as_other_user env XDG_DATA_HOME="$work/home" "$work/root/bin/quillax" > /dev/null 2> "$work/err"; echo $?)
check "unwritable player folder: exit code" 1 "$code"
check "unwritable player folder: one line" "quillax: cannot write in the player folder $player: your settings and high scores cannot be kept there" "$(cat "$work/err")"
check "unwritable player folder: nothing ran" "" "$(cat "$work/log")"
chmod 755 "$player"
# Once set up, a folder that may not be written is not written again: the
# programs keep its writable files writable in place.
run > /dev/null
[ "$(id -u)" -eq 0 ] || chmod 555 "$player"
: > "$work/log"
printf '3\n' > "$work/codes.QLXINTRO"; printf '0\n' > "$work/codes.QLXCRED"
code=$(as_other_user env XDG_DATA_HOME="$work/home" "$work/root/bin/quillax" > /dev/null 2> "$work/err"; echo $?)
check "set-up folder that may not be written: exit code" 0 "$code"
check "set-up folder that may not be written: nothing said" "" "$(cat "$work/err")"
chmod 755 "$player"
chmod 700 "$work"
# A folder that cannot be made: said, in the window too.
setup
: > "$work/home/quillax"
check "no player folder can be made: exit code" 1 "$(run_opts)"
check "no player folder can be made: said" "quillax: cannot create the player folder $player" "$(cat "$work/err")"
check "no player folder can be made: in the window" "quillax: cannot create the player folder $player" "$(cut -d '|' -f 1 "$work/msg")"
rm -f "$work/home/quillax"

# ---- One run a player folder ----
# start_run: the script in the background with the signals' default actions
# (a background job of this shell would ignore SIGINT), its process id in
# $qpid; wait_for FILE: until it exists (5 s at most).
start_run() {
    XDG_DATA_HOME="$work/home" env --default-signal=INT "$work/root/bin/quillax" "$@" > /dev/null 2> "$work/err" &
    qpid=$!
}
wait_for() {
    n=0
    while [ ! -s "$1" ] && [ $n -lt 100 ]; do sleep 0.05; n=$((n + 1)); done
}
# ended PID: whether the process (no child of this shell) is gone within 5 s.
ended() {
    n=0
    while kill -0 "$1" 2> /dev/null && [ $n -lt 100 ]; do sleep 0.05; n=$((n + 1)); done
    kill -0 "$1" 2> /dev/null && echo "still running" || echo "ended"
}
# end_of_run: $ended, the exit code of the run started last, or "still
# running" after 5 s (then it is killed).
end_of_run() {
    (sleep 5; kill -9 "$qpid" 2> /dev/null) &
    watchdog=$!
    wait "$qpid"
    ended=$?
    kill "$watchdog" 2> /dev/null && wait "$watchdog" 2> /dev/null
    [ $ended -eq 137 ] && ended="still running"
}
setup
printf 'wait\n' > "$work/codes.QLXINTRO"
start_run
wait_for "$work/pid.QLXINTRO"
first=$qpid
printf '3\n' >> "$work/codes.QLXINTRO"
check "a second run: exit code" 1 "$(run_opts)"
check "a second run: said" "quillax: Quillax is already running for this player (in $player)" "$(cat "$work/err")"
check "a second run: in the window" 1 "$(wc -l < "$work/msg" | tr -d ' ')"
check "a second run: its launcher did not run" 1 "$(grep -c QLXINTRO "$work/log")"
# The first run killed outright leaves no lock behind once its program is gone.
kill -9 "$first"
wait "$first" 2> /dev/null
kill "$(cat "$work/pid.QLXINTRO")"
check "the first run's program" ended "$(ended "$(cat "$work/pid.QLXINTRO")")"
printf '0\n' > "$work/codes.QLXCRED"
check "after a run that was killed: exit code" 0 "$(run_opts)"

# ---- Signals end the run ----
# TERM, INT and HUP to the script while the launcher or the game runs: the
# program gets it at once and is gone, and the run ends with its code
# (128 + the signal that ended it); nothing after it runs.
for sig in TERM INT HUP; do
    case $sig in TERM) num=15 ;; INT) num=2 ;; HUP) num=1 ;; esac
    for prog in QLXINTRO QLXPLAY; do
        setup
        if [ $prog = QLXINTRO ]; then
            printf 'wait\n' > "$work/codes.QLXINTRO"
        else
            printf '5\n3\n' > "$work/codes.QLXINTRO"; printf 'wait\n' > "$work/codes.QLXPLAY"
        fi
        start_run
        wait_for "$work/pid.$prog"
        kill -s $sig "$qpid"
        end_of_run
        check "SIG$sig to the script in $prog: the run's end, its exit code" $((128 + num)) "$ended"
        check "SIG$sig to the script in $prog: the program is gone" ended "$(ended "$(cat "$work/pid.$prog")")"
        check "SIG$sig to the script in $prog: nothing ran after it" 0 "$(grep -c -e QLXCRED -e "QLXINTRO 68" "$work/log")"
    done
done
# A program that ends by itself on the signal gives the run its own code.
setup
cat > "$work/root/bin/QLXINTRO" <<STUB
#!/bin/sh
trap 'kill \$!; exit 0' TERM
sleep 60 &
echo \$\$ > "$work/pid.QLXINTRO"
wait
exit 7
STUB
start_run
wait_for "$work/pid.QLXINTRO"
kill -s TERM "$qpid"
end_of_run
check "a program that ends itself on SIGTERM: its exit code" 0 "$ended"

# ---- --text ----
# --text=window|terminal reaches every program as QLX_TEXT and is no argument
# of theirs, beside the other options; without it QLX_TEXT is left as it is.
setup
for p in QLXINTRO QLXCRED; do
    sed -i "2i echo \"$p \${QLX_TEXT-unset} \$#\" >> \"$work/text\"" "$work/root/bin/$p"
done
for t in window terminal; do
    : > "$work/text"; : > "$work/log"
    printf '3\n' > "$work/codes.QLXINTRO"; printf '0\n' > "$work/codes.QLXCRED"
    check "--text=$t --no-intro: exit code" 0 "$(run_opts --text=$t --no-intro)"
    check "--text=$t: QLX_TEXT" "QLXINTRO $t 1
QLXCRED $t 0" "$(cat "$work/text")"
    check "--text=$t --no-intro: the launcher without the introduction" "QLXINTRO 68 $ppath" "$(head -n 1 "$work/log")"
done
: > "$work/text"
printf '3\n' > "$work/codes.QLXINTRO"; printf '0\n' > "$work/codes.QLXCRED"
env -u QLX_TEXT XDG_DATA_HOME="$work/home" "$work/root/bin/quillax" > /dev/null 2>&1
check "no --text" "QLXINTRO unset 1
QLXCRED unset 0" "$(cat "$work/text")"
check "--text=elsewhere: an unknown option" 2 "$(run_opts --text=elsewhere)"


[ $fail -eq 0 ] && echo "all script checks passed"
exit $fail
