#!/bin/bash
# `tessaly-admin search` of a unit to CSV against psql's \copy of the same
# statement, in one run: wall time and peak resident memory from
# /usr/bin/time -v, and the CSV compared byte for byte with another build's
# output when one is given.
#   bench/cli/search-csv.sh HOME UNIT ADMIN [OTHER_ADMIN] [RUNS]
# HOME is an installation with generated data (tessaly-admin init --demo),
# ADMIN the tessaly-admin to measure, OTHER_ADMIN an earlier build whose
# standard output the file must equal.
set -euo pipefail
home=$1 unit=$2 admin=$3 other=${4:-} runs=${5:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 700 "$work"

# psql as the installation's superuser through the server's private socket
# in its data folder (root is mapped to SYSTEM there).
config=$("$admin" config --home "$home")
export PGPORT=$(sed -n 's/^PORT=//p' <<<"$config" | tr -d '\r')
export PGDATABASE=$(sed -n 's/^Database=//p' <<<"$config" | tr -d '\r')
export PGHOST=$(dirname "$(ls "$home"/halvard/*/data/PG_VERSION | head -1)") PGUSER=SYSTEM

search=(search --home "$home" --business PartyMember --unit "$unit")
statement=$("$admin" "${search[@]}" --sql)

measure() { # label, command...: prints label, seconds, peak kB
    local label=$1
    shift
    /usr/bin/time -v "$@" 2>"$work/time" >/dev/null
    local wall peak
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time" |
        awk -F: '{ if (NF == 3) print $1 * 3600 + $2 * 60 + $3; else print $1 * 60 + $2 }')
    peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")
    printf '%-10s %8.2f s %8.1f MB\n' "$label" "$wall" "$(bc -l <<<"$peak / 1024")"
}

for run in $(seq "$runs"); do
    echo "run $run"
    measure search "$admin" "${search[@]}" --out "$work/search.csv"
    measure psql psql -q -X -c "\\copy ($statement) TO '$work/psql.csv' WITH (FORMAT csv, HEADER)"
done
echo "rows: $(($(wc -l <"$work/psql.csv") - 1)) (psql), file $(stat -c %s "$work/search.csv") bytes, mode $(stat -c %a "$work/search.csv")"
if [ -n "$other" ]; then
    "$other" "${search[@]}" >"$work/other.csv"
    if cmp -s "$work/search.csv" "$work/other.csv"; then
        echo "equal to the other build's output, byte for byte"
    else
        echo "DIFFERS from the other build's output" >&2
        exit 1
    fi
fi
