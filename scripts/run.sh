#!/usr/bin/env bash
# Installs what is missing, builds, starts a private PostgreSQL with the
# application database and the ERP stand-in (demo data), and runs the
# service on port 8080 in the foreground until Ctrl-C.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
export REPO_ROOT=$ROOT
source "$ROOT/scripts/lib/pg.sh"
source "$ROOT/scripts/lib/build.sh"
source "$ROOT/scripts/lib/assets.sh"

install_and_build "$ROOT"
provide_fonts "$ROOT"

PORT=${RUN_PG_PORT:-55432}
SCALE=${DEMO_SCALE:-1}
DIR=/tmp/korvel-run-pg-$PORT
pg_stop "$DIR"
cleanup() {
  pg_stop "$DIR"
}
trap cleanup EXIT
echo "starting PostgreSQL on 127.0.0.1:$PORT and loading demo data (scale $SCALE)..."
pg_start "$DIR" "$PORT"
pg_load "$PORT" "$SCALE"

export POSTGRES_CONN; POSTGRES_CONN=$(app_conn "$PORT")
export MSSQL_CONN; MSSQL_CONN=$(erp_conn "$PORT")
# A fresh signing key per run unless one is given.
export JWT_SECRET=${JWT_SECRET:-$(openssl rand -hex 32)}

cat <<INFO

The service listens on http://localhost:8080. Log in with one of the demo users:
$(grep -E '^-- demo-login:' "$ROOT/sql/app/demo.sql" | awk '{printf "  %-16s password %-20s (%s)\n", $3, $4, $5}')

  curl -s -X POST localhost:8080/api/auth/login -H 'Content-Type: application/json' \\
       -d '{"username":"admin","password":"<password above>"}'

Press Ctrl-C to stop; the private database is removed on exit.

INFO

cd "$ROOT"
set +e
"$ROOT/build/korvel-server"
status=$?
set -e
exit $status
