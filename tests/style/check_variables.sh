#!/bin/sh
# Every writable variable of the programs (game/, launcher/, credits/,
# message/, settings/) is defined through QLX_VAR (platform/program_variables.h): it
# is then registered, and set back with all the others between two runs of
# a program in one process. This reads the symbols of the programs'
# libraries. An object in a writable data section (.data, .bss,
# thread-local) without its registration beside it (qlxvar_<name> in the
# same namespace of the same object file) was defined some other way; an
# object inside a routine (a static local) is never registered. (A variable
# the compiler could drop, one never written, is constant and harmless.)
#   check_variables.sh LIBRARY...
[ $# -gt 0 ] || { echo "usage: check_variables.sh LIBRARY..."; exit 2; }
status=0
for lib in "$@"; do
    [ -f "$lib" ] || { echo "$lib: no such library"; status=1; continue; }
    nm -C --defined-only -f sysv "$lib" | awk -F'|' -v lib="$lib" '
    function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
    /^Symbols from / { member = $0; sub(/^Symbols from /, "", member); sub(/:$/, "", member); next }
    NF >= 7 {
        name = trim($1); type = trim($4); section = trim($7)
        if (type != "OBJECT" && type != "TLS") next
        if (section !~ /^\.(data|bss|tdata|tbss)/ || section ~ /^\.data\.rel\.ro/) next
        if (name ~ /^(__|\.|DW\.ref\.)/) next # made by the compiler (sanitizers, coverage, unwinding)
        last = name; sub(/.*::/, "", last)
        scope = name; gsub(/\(anonymous namespace\)::/, "", scope)
        if (scope ~ /\)::/ || name ~ /^guard variable for /) {
            print member ": " name " is a static inside a routine: make it a program-wide variable with QLX_VAR"
            bad = 1; next
        }
        if (last ~ /^qlxvar_/) { registered[member "|" name] = 1; next }
        count++; where[count] = member; what[count] = name; short[count] = last
    }
    END {
        for (i = 1; i <= count; i++) {
            prefix = substr(what[i], 1, length(what[i]) - length(short[i]))
            if (!((where[i] "|" prefix "qlxvar_" short[i]) in registered)) {
                print where[i] ": " what[i] " is defined without QLX_VAR: it would keep its value from one run to the next"
                bad = 1
            }
        }
        exit bad
    }' || status=1
done
[ $status -eq 0 ] && echo "every variable of the programs is defined through QLX_VAR"
exit $status
