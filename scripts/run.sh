#!/usr/bin/env bash
# Installs what is missing, builds, starts a private PostgreSQL with the
# application database and the ERP stand-in (demo data) and the local Graph
# stand-in for mail, and runs the service on port 8080 in the foreground
# until Ctrl-C. MAIL_STANDIN=0 leaves the mail settings to the environment,
# .env and mail.env (a real tenant).
#   INSTANCES=2 (or more) runs that many instances on the ports after 8080
# (8081, 8082, ...) behind HAProxy on 8080, configured from
# deploy/haproxy.cfg; each is stopped with SIGTERM like under systemd.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
export REPO_ROOT=$ROOT
source "$ROOT/scripts/lib/pg.sh"
source "$ROOT/scripts/lib/build.sh"
source "$ROOT/scripts/lib/assets.sh"
source "$ROOT/scripts/lib/haproxy.sh"
source "$ROOT/scripts/lib/ui.sh"

INSTANCES=${INSTANCES:-1}
if ! [[ "$INSTANCES" =~ ^[1-9][0-9]?$ ]]; then
  echo "INSTANCES must be a number from 1 to 99, not \"$INSTANCES\"" >&2
  exit 2
fi

install_and_build "$ROOT"
provide_fonts "$ROOT"
build_ui "$ROOT"

PORT=${RUN_PG_PORT:-55432}
SCALE=${DEMO_SCALE:-1}
DIR=/tmp/korvel-run-pg-$PORT
MAIL_DIR=/tmp/korvel-run-mail-$PORT
STANDIN_PORT=${GRAPH_STANDIN_PORT:-8025}
STANDIN_PID=
SERVICE_PIDS=()
HAPROXY_PID=
pg_stop "$DIR"
rm -rf "$MAIL_DIR"
# A cleanup step that fails (a process already gone) must not skip the
# ones after it: a trap runs under set -e too.
cleanup() {
  local pid
  [ -n "$HAPROXY_PID" ] && { kill "$HAPROXY_PID" 2>/dev/null; wait "$HAPROXY_PID" 2>/dev/null; } || true
  for pid in "${SERVICE_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${SERVICE_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -n "$STANDIN_PID" ] && kill "$STANDIN_PID" 2>/dev/null || true
  rm -rf "$MAIL_DIR"
  pg_stop "$DIR"
}
trap cleanup EXIT
# The service and HAProxy run as children this script waits for, so that
# stopping the script (Ctrl-C, or a TERM from whatever started it) stops
# them too, through the cleanup; a foreground child would be left running.
trap 'exit 130' INT
trap 'exit 143' TERM
echo "starting PostgreSQL on 127.0.0.1:$PORT and loading demo data (scale $SCALE)..."
pg_start "$DIR" "$PORT"
pg_load "$PORT" "$SCALE"

export POSTGRES_CONN; POSTGRES_CONN=$(app_conn "$PORT")
export MSSQL_CONN; MSSQL_CONN=$(erp_conn "$PORT")
# A fresh signing key per run unless one is given.
export JWT_SECRET=${JWT_SECRET:-$(openssl rand -hex 32)}
# Activity entries wait here while the database is away; it goes with the
# private database, whose rows it holds.
export ACTIVITY_SPOOL_DIR=${ACTIVITY_SPOOL_DIR:-$DIR/activity-spool}
SERVICE_ADDR=${LISTEN_ADDR:-:8080}
SERVICE_PORT=${SERVICE_ADDR##*:}
SERVICE_HOST=${SERVICE_ADDR%:*}
case "$SERVICE_HOST" in "" | 0.0.0.0 | "[::]") SERVICE_HOST=localhost ;; esac
SERVICE_ORIGIN=http://$SERVICE_HOST:$SERVICE_PORT
# The service hosts the built front-end (ui/dist) on its own origin, where
# reset links lead to its page /password-reset/<token>. The development
# server (cd ui && npm run dev, on :9000) stays the origin CORS allows.
export UI_DIR=${UI_DIR:-$ROOT/ui/dist}
export FRONTEND_URL=${FRONTEND_URL:-$SERVICE_ORIGIN}

MAIL_INFO="Mail goes to the tenant named by the AZURE_* and MAIL_* settings."
if [ "${MAIL_STANDIN:-1}" != 0 ]; then
  # The Graph stand-in accepts these credentials only; the secret is new
  # for every run.
  export AZURE_TENANT_ID=demo-tenant AZURE_CLIENT_ID=korvel-demo
  export AZURE_CLIENT_SECRET; AZURE_CLIENT_SECRET=$(openssl rand -hex 24)
  export MAIL_FROM=${MAIL_FROM:-noreply@varnetekstil.com.tr}
  export MAIL_INTERNAL_DOMAIN=${MAIL_INTERNAL_DOMAIN:-varnetekstil.com.tr}
  export AZURE_AUTHORITY_URL=http://127.0.0.1:$STANDIN_PORT GRAPH_BASE_URL=http://127.0.0.1:$STANDIN_PORT
  GRAPH_STANDIN_ADDR=127.0.0.1:$STANDIN_PORT GRAPH_STANDIN_MAIL_DIR=$MAIL_DIR "$ROOT/build/graph-standin" &
  STANDIN_PID=$!
  MAIL_INFO="Mail goes to the local Graph stand-in on 127.0.0.1:$STANDIN_PORT; every message is a
JSON file in $MAIL_DIR. A reset mail for ayse.demir (id 1000001), and its link redeemed
without the front-end:

  curl -s -X POST localhost:$SERVICE_PORT/api/users/1000001/send-password-mail -H \"Authorization: Bearer \$TOKEN\"
  LINK=\$(grep -ho 'password-reset/[0-9a-f]*' $MAIL_DIR/*.json | tail -n 1)
  curl -s -X POST localhost:$SERVICE_PORT/api/password/reset -H 'Content-Type: application/json' \\
       -d \"{\\\"token\\\":\\\"\${LINK#password-reset/}\\\",\\\"password\\\":\\\"Yeni.Parola2026\\\"}\""
fi

cat <<INFO

The service listens on http://localhost:$SERVICE_PORT; the front-end is at $SERVICE_ORIGIN/
(or, while changing it, cd ui && npm run dev for http://localhost:9000). Log in with one of the demo users:
$(grep -E '^-- demo-login:' "$ROOT/sql/app/demo.sql" | awk '{printf "  %-16s password %-20s (%s)\n", $3, $4, $5}')

  TOKEN=\$(curl -s -X POST localhost:$SERVICE_PORT/api/auth/login -H 'Content-Type: application/json' \\
       -d '{"username":"admin","password":"<password above>"}' | sed -n 's/.*"token":"\([^"]*\)".*/\1/p')

$MAIL_INFO

Press Ctrl-C to stop; the private database is removed on exit.

INFO

cd "$ROOT"
if [ "$INSTANCES" = 1 ]; then
  "$ROOT/build/korvel-server" &
  SERVICE_PIDS+=($!)
  set +e
  wait "${SERVICE_PIDS[0]}"
  status=$?
  set -e
  exit $status
fi

# Several instances: each on its own port and with its own activity spool,
# HAProxy on the service port in the foreground.
PORTS=()
for i in $(seq 1 "$INSTANCES"); do
  port=$((SERVICE_PORT + i))
  PORTS+=("$port")
  spool=$ACTIVITY_SPOOL_DIR; [ "$spool" = off ] || spool=$spool-$i
  LISTEN_ADDR=127.0.0.1:$port ACTIVITY_SPOOL_DIR=$spool \
    TRUSTED_PROXIES=${TRUSTED_PROXIES:-127.0.0.1,::1} "$ROOT/build/korvel-server" &
  SERVICE_PIDS+=($!)
  echo "instance $i: port $port, pid $!"
done
HAPROXY_CFG=$DIR/haproxy.cfg
haproxy_config "$ROOT" ":$SERVICE_PORT" 2s "${PORTS[@]}" >"$HAPROXY_CFG"
cat <<INFO
HAProxy ($HAPROXY_CFG) spreads port $SERVICE_PORT over the instances. A rolling restart:
kill -TERM one instance's pid; it answers /readyz 503 and drains for
SHUTDOWN_DRAIN_SECONDS before it exits. (Here it is not started again.)
INFO
haproxy -db -f "$HAPROXY_CFG" &
HAPROXY_PID=$!
set +e
wait "$HAPROXY_PID"
status=$?
set -e
exit $status
