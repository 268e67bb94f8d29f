#!/bin/sh
# ./play with stand-ins for the set-up, the build and the game: one line of
# progress a step, their output only in build/play.log, shown whole when a
# step fails, and the arguments passed on to quillax.
#   play_test.sh PLAY
set -u
play="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../support/check.sh"

# A tree with play, and scripts/ and build/bin/ of stand-ins. build_code is
# the build's exit code.
setup() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree/scripts" "$work/tree/build/bin"
    cp "$play" "$work/tree/play"
    printf '#!/bin/sh\necho "Installing: nothing"\necho "apt noise" >&2\n' > "$work/tree/scripts/install-deps"
    cat > "$work/tree/scripts/build" << STUB
#!/bin/sh
for p in 10 55 100; do echo "[ \$p%] Building CXX object \$p.o"; done
echo "warning: something" >&2
exit $1
STUB
    printf '#!/bin/sh\necho "quillax ran with: $*"\n' > "$work/tree/build/bin/quillax"
    chmod +x "$work/tree/play" "$work/tree/scripts/"* "$work/tree/build/bin/quillax"
}

setup 0
out=$("$work/tree/play" --no-intro --window 2> "$work/err")
check "exit code" 0 "$?"
check "one line a step, then the game" "Setting up... done
Building... done
quillax ran with: --no-intro --window" "$out"
check "nothing on standard error" "" "$(cat "$work/err")"
check "the steps' output in the log" "Installing: nothing
apt noise
[ 10%] Building CXX object 10.o
[ 55%] Building CXX object 55.o
[ 100%] Building CXX object 100.o
warning: something" "$(cat "$work/tree/build/play.log")"

# On a terminal the build's percentage shows on its line.
if command -v script > /dev/null 2>&1; then
    setup 0
    shown=$(script -qec "$work/tree/play" /dev/null | tr '\r' '|')
    check "progress on a terminal" "Setting up...|Setting up...      |Setting up... done|
Building...|Building... 10%|Building... 55%|Building... 100%|Building...      |Building... done|
quillax ran with: |" "$shown"
fi

setup 3
out=$("$work/tree/play" 2> "$work/err")
check "failed build: its exit code" 3 "$?"
check "failed build: said on its line, the game not started" "Setting up... done
Building... failed" "$out"
check "failed build: the whole log on standard error" "Installing: nothing
apt noise
[ 10%] Building CXX object 10.o
[ 55%] Building CXX object 55.o
[ 100%] Building CXX object 100.o
warning: something
play: Building failed (exit code 3); the log is in build/play.log" "$(cat "$work/err")"

[ $fail -eq 0 ] && echo "all play checks passed"
exit $fail
