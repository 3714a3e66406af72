#!/bin/bash
# `tessaly-admin roster` of a unit, one sheet per branch, against psql
# reading the same statements, in one run: time to the first sheet and to the
# end, and peak resident memory from /usr/bin/time -v.
#   bench/cli/roster.sh HOME UNIT ADMIN [RUNS]
# HOME is an installation with generated data (tessaly-admin init --demo).
set -euo pipefail
home=$1 unit=$2 admin=$3 runs=${4:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 700 "$work"

# psql as the installation's superuser through the server's private socket.
config=$("$admin" config --home "$home")
export PGPORT=$(sed -n 's/^PORT=//p' <<<"$config" | tr -d '\r')
export PGDATABASE=$(sed -n 's/^Database=//p' <<<"$config" | tr -d '\r')
export PGHOST=$(dirname "$(ls "$home"/halvard/*/data/PG_VERSION | head -1)") PGUSER=SYSTEM

roster=(roster --home "$home" --kind PartyMember --template 党员基本名册 --unit "$unit")
"$admin" "${roster[@]}" --sql >"$work/statements"
echo "sheets: $(wc -l <"$work/statements")"

now() { date +%s.%N; }
for run in $(seq "$runs"); do
    # The program: "2/N" on standard error means the first sheet is written.
    start=$(now)
    /usr/bin/time -v -o "$work/time" "$admin" "${roster[@]}" --out "$work/roster.xlsx" 2>&1 >/dev/null |
        while IFS= read -r line; do
            case $line in 2/*) echo "first $(now)" >"$work/first" ;; esac
        done
    end=$(now)
    peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")
    first=$(cut -d' ' -f2 "$work/first")
    printf 'run %d program: first sheet %.2f s, end %.2f s, peak %.1f MB, file %d bytes\n' "$run" \
        "$(bc -l <<<"$first - $start")" "$(bc -l <<<"$end - $start")" "$(bc -l <<<"$peak / 1024")" \
        "$(stat -c %s "$work/roster.xlsx")"
    # psql: every statement's rows read and thrown away, one connection.
    start=$(now)
    head -1 "$work/statements" | sed 's/$/;/' | psql -q -X -o /dev/null
    first=$(now)
    sed 's/$/;/' "$work/statements" | psql -q -X -o /dev/null
    end=$(now)
    printf 'run %d psql:    first sheet %.2f s, all sheets %.2f s\n' "$run" "$(bc -l <<<"$first - $start")" \
        "$(bc -l <<<"$end - $first")"
done
