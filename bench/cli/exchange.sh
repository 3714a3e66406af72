#!/bin/bash
# A unit's package written and received again (`tessaly-admin export --kind
# backup`, then `import --mode 11` of that package into the same unit)
# against pg_dump of the same tables and pg_restore of that dump into a
# scratch database, in one run: wall time of each from /usr/bin/time -v;
# then ANALYZE of the restored tables, which the receive does and
# pg_restore leaves undone.
#   bench/cli/exchange.sh HOME UNIT ADMIN [RUNS]
# HOME is an installation with generated data (tessaly-admin init --demo),
# UNIT its top unit (a backup is of the user's own unit).
set -euo pipefail
home=$1 unit=$2 admin=$3 runs=${4:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"; dropdb --if-exists exchange_bench_scratch 2>/dev/null || true' EXIT
chmod 700 "$work"

config=$("$admin" config --home "$home")
export PGPORT=$(sed -n 's/^PORT=//p' <<<"$config" | tr -d '\r')
export PGDATABASE=$(sed -n 's/^Database=//p' <<<"$config" | tr -d '\r')
export PGHOST=$(dirname "$(ls "$home"/halvard/*/data/PG_VERSION | head -1)") PGUSER=SYSTEM

measure() { # label, command...: prints label and seconds
    local label=$1
    shift
    /usr/bin/time -v "$@" 2>"$work/time" >"$work/out" || { cat "$work/time" >&2; exit 1; }
    local wall
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time" |
        awk -F: '{ if (NF == 3) print $1 * 3600 + $2 * 60 + $3; else print $1 * 60 + $2 }')
    printf '%-10s %8.2f s\n' "$label" "$wall"
}

persons=$(psql -qtAX -c "SELECT count(*) FROM a01")
for run in $(seq "$runs"); do
    echo "run $run ($persons persons)"
    rm -f "$work/unit.rar"
    measure export "$admin" export --home "$home" --kind backup --unit "$unit" --out "$work/unit.rar"
    # The export names the tables it wrote: "..., tables A01+A02+...".
    tables=$(sed -n 's/.*tables //p' "$work/out" | tr '+' ' ' | tr 'A-Z' 'a-z')
    measure import "$admin" import --home "$home" --mode 11 "$work/unit.rar" --org "$unit"
    dump=(pg_dump -Fc -f "$work/unit.dump")
    for table in $tables; do dump+=(-t "$table"); done
    measure pg_dump "${dump[@]}"
    dropdb --if-exists exchange_bench_scratch
    createdb exchange_bench_scratch
    measure pg_restore pg_restore --no-owner -d exchange_bench_scratch "$work/unit.dump"
    # The receive leaves its tables analysed; pg_restore does not.
    measure analyze psql -qX -d exchange_bench_scratch -c ANALYZE
    echo "package $(stat -c %s "$work/unit.rar") bytes, dump $(stat -c %s "$work/unit.dump") bytes"
done
