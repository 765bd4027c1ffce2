#!/usr/bin/env bash
# How long a refused login takes, by why it is refused: the median time of
# POST /api/auth/login for an unknown name, an inactive user, a user
# without a password and a wrong password (demo users). Every refusal makes
# one bcrypt comparison, so the four medians should lie within the noise of
# each other; a class that answers markedly faster tells an attacker which
# names exist.
#
#   bench/login-timing.sh [ROUNDS]   (default 200 logins per class)
# The classes take turns, one login each, so that drift hits all alike.
# BENCH_PG_PORT and BENCH_HTTP_PORT choose its ports; KORVEL_SERVER=path
# runs another build (to compare).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/bench/lib.sh"

ROUNDS=${1:-200}
PORT=${BENCH_PG_PORT:-55474}
HTTP_PORT=${BENCH_HTTP_PORT:-18084}
SERVER=${KORVEL_SERVER:-$ROOT/build/korvel-server}
DIR=/tmp/korvel-bench-pg-$PORT
WORK=$(mktemp -d)

[ -n "${KORVEL_SERVER:-}" ] || install_and_build "$ROOT"

bench_fresh_pg
pg_load "$PORT" 1
bench_env "$PORT" "$HTTP_PORT"
# Thousands of failures from one address: the limits would answer 429
# after the first few, which is not what is measured.
export LOGIN_MAX_FAILURES_PER_ADDRESS=100000000 LOGIN_MAX_FAILURES_PER_USER=100000000
export LOG_LEVEL=info
URL=http://$LISTEN_ADDR
bench_start_server "$WORK" "$SERVER"

# class name, user name, password (demo data: sql/app/demo.sql)
CLASSES=(
  "unknown-name|nobody.here.$$|Yok.Parola2026"
  "inactive-user|hakan.celik|Satis.Hakan2026"
  "no-password|selin.koc|Bos.Parola2026"
  "wrong-password|ayse.demir|Yanlis.Parola2026"
)

# One login; prints its time in milliseconds, or fails unless it is refused with 401.
login_ms() {
  local user=$1 pass=$2 out
  out=$(curl -s -o /dev/null -w '%{http_code} %{time_total}' -X POST "$URL/api/auth/login" \
    -H 'Content-Type: application/json' -d "{\"username\":\"$user\",\"password\":\"$pass\"}")
  [ "${out%% *}" = 401 ] || { echo "login as $user answered ${out%% *}, not 401" >&2; return 1; }
  awk -v t="${out#* }" 'BEGIN {printf "%.3f\n", t * 1000}'
}

echo "refused logins, $ROUNDS per class, taking turns"
# A few of each first: connections opened, statements prepared.
for c in "${CLASSES[@]}"; do
  IFS='|' read -r _ user pass <<<"$c"
  for _ in 1 2 3; do login_ms "$user" "$pass" >/dev/null; done
done
for _ in $(seq 1 "$ROUNDS"); do
  for c in "${CLASSES[@]}"; do
    IFS='|' read -r name user pass <<<"$c"
    login_ms "$user" "$pass" >>"$WORK/$name.ms"
  done
done
for c in "${CLASSES[@]}"; do
  IFS='|' read -r name _ _ <<<"$c"
  sort -n "$WORK/$name.ms" | awk -v name="$name" '{v[NR] = $1}
    END {m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
         printf "  %-15s median %8.2f ms  (min %.2f, max %.2f, n %d)\n", name, m, v[1], v[NR], NR}'
done
