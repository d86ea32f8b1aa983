#!/bin/sh
# Fails when a function or variable that one of the given shared libraries
# defines outright (not inline, not a template's) is defined by another of
# them too. Two such definitions link without a word, and every caller gets
# whichever the loader (or, in the one-file program, the linker) took first:
# an inline helper in one library's header and an ordinary function of the
# same name in another library once made the store call the screens' copy.
set -eu
found=$(for lib in "$@"; do
    # The linker's own marks (_end, _edata, __bss_start, _init, _fini) are in every library.
    nm -D --defined-only "$lib" |
        awk -v lib="${lib##*/}" 'NF == 3 && $2 ~ /^[TWDBRVu]$/ && $3 !~ /^(_end|_edata|__bss_start|_init|_fini)$/ { print $3, $2, lib }'
done | awk '
    { kinds[$1] = kinds[$1] $2; libs[$1] = libs[$1] " " $3; count[$1]++ }
    END {
        for (s in count)
            if (count[s] > 1 && kinds[s] ~ /[TDB]/)
                print s ":" libs[s]
    }' | c++filt)
if [ -n "$found" ]; then
    echo "Defined by more than one library:"
    echo "$found"
    exit 1
fi
echo "Every outright definition lives in one library ($# read)."
