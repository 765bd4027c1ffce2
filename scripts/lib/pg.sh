# Private PostgreSQL servers for the local run and the tests.
# PostgreSQL refuses to run as root, so the server runs as the postgres
# user in a folder under /tmp that it owns, on a port of its own, reachable
# only over loopback.
# shellcheck shell=bash

PG_BIN=${PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)}
REPO_ROOT=${REPO_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}

as_postgres() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

# pg_start DIR PORT: initialises (once) and starts a server in DIR.
pg_start() {
  local dir=$1 port=$2
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir"
  if [ ! -f "$dir/data/PG_VERSION" ]; then
    as_postgres "$PG_BIN/initdb" -D "$dir/data" -A trust -U postgres -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
      || { cat "$dir/initdb.log" >&2; return 1; }
  fi
  as_postgres "$PG_BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c max_connections=200 -c fsync=off" start >/dev/null \
    || { tail -n 20 "$dir/server.log" >&2; return 1; }
}

# pg_stop DIR: stops the server in DIR (if running) and removes DIR.
pg_stop() {
  local dir=$1
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_postgres "$PG_BIN/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}

pg_psql() {
  local port=$1
  shift
  PGOPTIONS="--client-min-messages=warning" psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" -U postgres "$@"
}

# pg_load PORT SCALE: creates and fills the application database reruva2v
# and the ERP stand-in varne_v3 (demo data at the given scale).
pg_load() {
  local port=$1 scale=${2:-1}
  pg_psql "$port" -d postgres -c "DROP DATABASE IF EXISTS reruva2v" -c "DROP DATABASE IF EXISTS varne_v3" \
    -c "CREATE DATABASE reruva2v" -c "CREATE DATABASE varne_v3"
  pg_psql "$port" -d reruva2v -f "$REPO_ROOT/sql/app/schema.sql" >/dev/null
  pg_psql "$port" -d reruva2v -f "$REPO_ROOT/sql/app/schema-authz-notify.sql" >/dev/null
  # The upgrade scripts of existing databases, run over the fresh schema as
  # an installation runs them: each must leave it as it is.
  local f
  for f in "$REPO_ROOT"/sql/app/upgrade-*.sql; do
    [ -e "$f" ] && pg_psql "$port" -d reruva2v -f "$f" >/dev/null
  done
  pg_psql "$port" -d reruva2v -f "$REPO_ROOT/sql/app/demo.sql" >/dev/null
  pg_psql "$port" -d varne_v3 -f "$REPO_ROOT/sql/erp/schema.sql" >/dev/null
  pg_psql "$port" -d varne_v3 -v scale="$scale" -f "$REPO_ROOT/sql/erp/demo-data.sql" >/dev/null
  # Demo data of single features, each in a file of its own, after the base.
  for f in "$REPO_ROOT"/sql/app/demo-*.sql; do
    [ -e "$f" ] && pg_psql "$port" -d reruva2v -v scale="$scale" -f "$f" >/dev/null
  done
  for f in "$REPO_ROOT"/sql/erp/demo-*.sql; do
    [ "$f" = "$REPO_ROOT/sql/erp/demo-data.sql" ] || { [ -e "$f" ] && pg_psql "$port" -d varne_v3 -v scale="$scale" -f "$f" >/dev/null; }
  done
  # Fresh statistics for the planner, and a visibility map so that reads
  # covered by an index need not visit the table.
  pg_psql "$port" -d reruva2v -c "VACUUM (ANALYZE)" >/dev/null
  pg_psql "$port" -d varne_v3 -c "VACUUM (ANALYZE)" >/dev/null
}

app_conn() { echo "host=127.0.0.1 port=$1 user=postgres dbname=reruva2v sslmode=disable"; }
erp_conn() { echo "postgresql://postgres@127.0.0.1:$1/varne_v3?sslmode=disable"; }
