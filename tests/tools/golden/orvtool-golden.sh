#!/bin/bash
# Runs orvtool over the repository's fixtures and compares what it prints and
# writes (exit codes, standard output, written analyses, send-assay dumps)
# with the stored results in expected/.
#   orvtool-golden.sh ORVTOOL SOURCE_DIR            compare
#   orvtool-golden.sh ORVTOOL SOURCE_DIR --update   store the results anew
set -u
tool=$1
src=$2
here="$src/tests/tools/golden"
out=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$out" "$work"' EXIT

run() { # name, arguments...
    local name=$1
    shift
    (cd "$work" && "$tool" "$@" >"$out/$name.out" 2>/dev/null
        echo $? >"$out/$name.rc")
}

identify() { # name, analysis, assay
    local ext="${2##*.}"
    cp "$2" "$work/work.$ext"
    run "$1" identify "work.$ext" --assay "$3" --write
    cp "$work/work.$ext" "$out/$1.written"
}

for assay in "$src"/fuzz/corpus/assay/*.APP "$here"/inputs/*.APP "$src"/examples/*.APP; do
    a=$(basename "$assay")
    run "assay-$a" assay "$assay"
    run "send-$a" send-assay "$assay" --dump "$work/dump-$a"
    for f in "$work/dump-$a"/*; do
        [ -e "$f" ] && cp "$f" "$out/send-$a-$(basename "$f")"
    done
done
for analysis in "$src"/fuzz/corpus/chromatogram/*; do
    identify "identify-full.APP-$(basename "$analysis")" "$analysis" "$src/fuzz/corpus/assay/full.APP"
done
for analysis in "$here"/inputs/*.PID "$here"/inputs/*.ECD; do
    n=$(basename "$analysis")
    identify "identify-$n" "$analysis" "$here/inputs/${n%.*}.APP"
    # Another assay than the analysis was made with: the program's rules for that.
    identify "identify-other-$n" "$analysis" "$here/inputs/Btex.APP"
done

for analysis in "$src"/examples/*.PID "$src"/examples/*.ECD; do
    identify "identify-example-$(basename "$analysis")" "$analysis" "$src/examples/BTEX.APP"
done

if [ "${3:-}" = "--update" ]; then
    rm -rf "$here/expected"
    cp -r "$out" "$here/expected"
    exit 0
fi
diff -r "$here/expected" "$out"
