#!/usr/bin/env bash
# The bottom layers include only downward: QuelIO includes nothing of the
# project but its own headers; the data library only its own and QuelIO's.
set -euo pipefail
ROOT="$1"
status=0
check() { # folder, allowed prefixes (a grep pattern)
    local found
    found=$(grep -rn '#include "' "$ROOT/$1" --include='*.h' --include='*.cpp' | grep -v -E "#include \"($2)/" || true)
    if [ -n "$found" ]; then
        echo "$1 includes what lies above it:"
        echo "$found"
        status=1
    fi
}
check libs/quelio 'quelio'
check data 'data|quelio'
exit $status
