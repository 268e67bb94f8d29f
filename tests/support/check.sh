# For the shell tests: `check WHAT EXPECTED ACTUAL` says what differed and
# leaves fail=1; the test ends with `exit $fail`.
fail=0
check() {
    if [ "$2" != "$3" ]; then
        echo "FAIL: $1"; echo "  expected: $2"; echo "  actual:   $3"; fail=1
    fi
}
