# What every benchmark does before it measures: a fresh PostgreSQL, the
# service's settings, its start in a work folder, and a demo user's token.
# Sourced by each benchmark script once it has set ROOT; brings the
# database and build helpers (scripts/lib) along.
# shellcheck shell=bash

export REPO_ROOT=$ROOT
source "$ROOT/scripts/lib/pg.sh"
source "$ROOT/scripts/lib/build.sh"

# bench_fresh_pg: a new, empty PostgreSQL on $PORT in $DIR, replacing one a
# run left behind there; bench_cleanup stops it when the script exits.
bench_fresh_pg() {
  pg_stop "$DIR"
  trap bench_cleanup EXIT
  pg_start "$DIR" "$PORT"
}

# bench_env PG_PORT HTTP_PORT: exports the service's settings for a run
# against the private PostgreSQL on PG_PORT, listening on 127.0.0.1:HTTP_PORT.
bench_env() {
  local pg_port=$1 http_port=$2
  export POSTGRES_CONN; POSTGRES_CONN=$(app_conn "$pg_port")
  export MSSQL_CONN; MSSQL_CONN=$(erp_conn "$pg_port")
  export JWT_SECRET; JWT_SECRET=$(openssl rand -hex 32)
  export LISTEN_ADDR=127.0.0.1:$http_port
  # The service does not start without mail settings, but benchmarks send
  # no mail: without a tenant of the caller's, placeholders, and endpoints
  # where nothing listens, so a mail sent anyway fails at once and locally.
  if [ -z "${AZURE_TENANT_ID:-}" ]; then
    export AZURE_AUTHORITY_URL=${AZURE_AUTHORITY_URL:-http://127.0.0.1:9}
    export GRAPH_BASE_URL=${GRAPH_BASE_URL:-http://127.0.0.1:9}
  fi
  export AZURE_TENANT_ID=${AZURE_TENANT_ID:-bench-tenant}
  export AZURE_CLIENT_ID=${AZURE_CLIENT_ID:-bench-client}
  export AZURE_CLIENT_SECRET=${AZURE_CLIENT_SECRET:-bench-secret}
  export MAIL_FROM=${MAIL_FROM:-bench@example.com}
}

# bench_start_server WORK [BINARY]: starts the service (default
# build/korvel-server) in WORK, its output appended to WORK/server.log, sets
# SERVER_PID and waits until it answers on LISTEN_ADDR. Exits the script with
# the end of the log when it stops or does not answer within 60 s.
bench_start_server() {
  local work=$1 bin=${2:-$REPO_ROOT/build/korvel-server} status=0
  # Another process on the port would answer in the service's place.
  if curl -s -o /dev/null --max-time 5 "http://$LISTEN_ADDR/"; then
    echo "something already answers on $LISTEN_ADDR; set BENCH_HTTP_PORT to a free port" >&2
    exit 1
  fi
  (cd "$work" && exec "$bin" >>"$work/server.log" 2>&1) &
  SERVER_PID=$!
  for _ in $(seq 1 300); do
    curl -s -o /dev/null --max-time 5 "http://$LISTEN_ADDR/" && return 0
    kill -0 "$SERVER_PID" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$SERVER_PID" 2>/dev/null; then
    echo "$bin did not answer on $LISTEN_ADDR within 60 s; the end of its log:" >&2
  else
    wait "$SERVER_PID" || status=$?
    SERVER_PID=
    echo "$bin stopped (status $status) before it answered on $LISTEN_ADDR; the end of its log:" >&2
  fi
  tail -n 20 "$work/server.log" >&2
  exit 1
}

# bench_password USER: the demo user's password, from the comments of
# sql/app/demo.sql.
bench_password() {
  grep -E "^-- demo-login: $1 " "$REPO_ROOT/sql/app/demo.sql" | awk '{print $4}'
}

# bench_login USER: prints a fresh access token of the demo user, or fails
# with the service's answer.
bench_login() {
  local user=$1 pass answer token
  pass=$(bench_password "$user")
  [ -n "$pass" ] || { echo "no demo password for $user in sql/app/demo.sql" >&2; return 1; }
  answer=$(curl -s -w '\nHTTP %{http_code}' -X POST "http://$LISTEN_ADDR/api/auth/login" \
    -H 'Content-Type: application/json' -d "{\"username\":\"$user\",\"password\":\"$pass\"}") || true
  token=$(printf '%s' "$answer" | sed -n 's/.*"token":"\([^"]*\)".*/\1/p')
  [ -n "$token" ] || { echo "login as $user failed: $answer" >&2; return 1; }
  printf '%s\n' "$token"
}

# bench_cleanup: what a benchmark undoes when it ends, however it ends: the
# service (SERVER_PID), a load generator still running (FLOOD_PID), its
# PostgreSQL folder (DIR; kept when KEEP_PG is set) and its work folder
# (WORK). Installed with `trap bench_cleanup EXIT`. A trap runs under set -e
# too, so a step that fails (a process already gone) must not end it early.
bench_cleanup() {
  if [ -n "${FLOOD_PID:-}" ]; then kill "$FLOOD_PID" 2>/dev/null || true; fi
  if [ -n "${SERVER_PID:-}" ]; then kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true; fi
  [ -n "${KEEP_PG:-}" ] || pg_stop "$DIR"
  rm -rf "$WORK"
}

# wait_quiet: figures taken on a busy machine say nothing. Waits (at most
# 3 minutes) until the one-minute load average is below 1.5, then prints it.
wait_quiet() {
  for _ in $(seq 1 180); do
    awk '{exit !($1 < 1.5)}' /proc/loadavg && break
    sleep 1
  done
  echo "  (load average now: $(cut -d' ' -f1-3 /proc/loadavg))"
}
