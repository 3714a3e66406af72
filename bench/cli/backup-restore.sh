#!/bin/bash
# The user's backup and restore through tessaly-admin against pg_dump and
# pg_restore run by hand with the same options, role and connection, in
# one run: wall time from /usr/bin/time -v and the dump's size.
#   bench/cli/backup-restore.sh HOME ADMIN [RUNS]
# HOME is an installation with generated data (tessaly-admin init --demo),
# ADMIN the tessaly-admin to measure. Each restore replaces the data with
# the same generated contents.
set -euo pipefail
home=$1 admin=$2 runs=${3:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 700 "$work"

# The program's own connection values; the password stored in statistics.ini
# is unscrambled as the program does it, and travels only in the environment.
config=$("$admin" config --home "$home")
value() { sed -n "s/^$1=//p" <<<"$config" | tr -d '\r'; }
unscramble() {
    python3 -c 'import sys
t = sys.argv[1]; k = len(t) + 11; out = ""
for i, c in enumerate(t, 1):
    k = (k + i) % 19; out += chr((ord(c) + k + 256) % 256)
print(out)' "$1"
}
export PGHOST=$(value ServerName) PGPORT=$(value PORT) PGUSER=$(value LogId)
export PGPASSWORD=$(unscramble "$(sed -n 's/^LogPassword=//p' "$home/statistics.ini" | tr -d '\r')")
database=$(value Database)
bindir=${TESSALY_PG_BINDIR:-/usr/lib/postgresql/15/bin}

measure() { # label, command...: prints label and seconds
    local label=$1
    shift
    /usr/bin/time -v "$@" 2>"$work/time" >/dev/null || { cat "$work/time" >&2; exit 1; }
    local wall
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time" |
        awk -F: '{ if (NF == 3) print $1 * 3600 + $2 * 60 + $3; else print $1 * 60 + $2 }')
    printf '%-16s %8.2f s\n' "$label" "$wall"
}

persons=$(psql -d "$database" -At -c 'SELECT count(*) FROM A01')
echo "persons: $persons, database $(psql -d "$database" -At -c "SELECT pg_size_pretty(pg_database_size('$database'))")"
for run in $(seq "$runs"); do
    echo "run $run"
    rm -f "$work"/*.bf
    measure backup "$admin" backup --home "$home" --out "$work/program.bf"
    measure pg_dump "$bindir/pg_dump" --no-password -Fc -f "$work/bare.bf" "$database"
    echo "sizes: program $(stat -c %s "$work/program.bf") bytes, pg_dump $(stat -c %s "$work/bare.bf") bytes"
    measure restore "$admin" restore --home "$home" "$work/program.bf" --yes
    measure pg_restore "$bindir/pg_restore" --no-password --clean --if-exists --single-transaction \
        -d "$database" "$work/bare.bf"
done
after=$(psql -d "$database" -At -c 'SELECT count(*) FROM A01')
echo "persons after the restores: $after"
[ "$after" = "$persons" ]
