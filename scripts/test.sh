#!/usr/bin/env bash
# Installs what is missing, builds, starts throwaway databases and runs
# every test: the C++ unit and integration tests, the check that every ERP
# statement pair is complete and its T-SQL half parses, and the check that
# every name the T-SQL statements use is in the ERP catalogue
# (sql/erp/catalogue.json); then the front-end's unit tests (Vitest) and its
# browser tests (headless Chromium against the service on a database of its
# own, loaded fresh; screenshots under build/browser/).
#   KORVEL_SANITIZE=1 scripts/test.sh  builds into build-asan/ with
#   AddressSanitizer and UndefinedBehaviorSanitizer and runs the same tests.
#   KORVEL_TSAN=1 scripts/test.sh      builds into build-tsan/ with
#   ThreadSanitizer and runs the tests of the server and its threads.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
export REPO_ROOT=$ROOT
source "$ROOT/scripts/lib/pg.sh"
source "$ROOT/scripts/lib/build.sh"
source "$ROOT/scripts/lib/assets.sh"
source "$ROOT/scripts/lib/ui.sh"

BUILD=build
# Tests that run the server and its threads, for the ThreadSanitizer build.
TSAN_TESTS='Server|Pipeline|RunningService|PasswordLane|LoginThrottle|ActivityLog|Pool|LostConnection|Graph|MailAndPassword|UserAdminHttp|Startup'
CTEST_ARGS=()
if [ "${KORVEL_TSAN:-0}" = 1 ]; then
  BUILD=build-tsan
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
  install_and_build "$ROOT" "$BUILD" -DKORVEL_TSAN=ON
  CTEST_ARGS=(-R "$TSAN_TESTS")
elif [ "${KORVEL_SANITIZE:-0}" = 1 ]; then
  BUILD=build-asan
  # A finding fails the test that hit it; leaks of the libraries' own
  # process-lifetime state are not findings.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/tests/sanitizer/lsan.supp:print_suppressions=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  install_and_build "$ROOT" "$BUILD" -DKORVEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
else
  install_and_build "$ROOT" "$BUILD"
fi
provide_fonts "$ROOT"
build_ui "$ROOT"

PORT=${TEST_PG_PORT:-55433}
DIR=/tmp/korvel-test-pg-$PORT
# The front-end's browser tests change demo users (a forced password
# change): they get a PostgreSQL of their own.
UI_PORT=${TEST_UI_PG_PORT:-$((PORT + 1))}
UI_DIR_PG=/tmp/korvel-test-pg-$UI_PORT
pg_stop "$DIR"
pg_stop "$UI_DIR_PG"
trap 'pg_stop "$DIR"; pg_stop "$UI_DIR_PG"' EXIT
pg_start "$DIR" "$PORT"
pg_load "$PORT" 1

export TEST_POSTGRES_CONN; TEST_POSTGRES_CONN=$(app_conn "$PORT")
export TEST_ERP_CONN; TEST_ERP_CONN=$(erp_conn "$PORT")
export TEST_PG_ADMIN_CONN="host=127.0.0.1 port=$PORT user=postgres dbname=postgres sslmode=disable"

status=0
# The T-SQL statements: parsed, paired, resolved in the ERP catalogue; their
# output columns go to the C++ test that compares them with the twins'.
export TEST_TSQL_COLUMNS="$ROOT/$BUILD/erp-tsql-columns.json"
(cd "$ROOT/tests/erp/tsql-parse" && { [ -d node_modules ] || npm ci --no-audit --no-fund --silent; } && node check.mjs \
  && node catalogue.mjs --columns "$TEST_TSQL_COLUMNS") || status=1
(cd "$ROOT/$BUILD" && ctest --output-on-failure "${CTEST_ARGS[@]}") || status=1

# The front-end: its unit tests, then the browser tests against the
# service as built here.
echo "front-end unit tests (Vitest) and lint rules"
(cd "$ROOT/ui" && npm test --silent && npm run --silent lint) || status=1
echo "front-end browser tests (Chromium) on a fresh database on port $UI_PORT"
pg_start "$UI_DIR_PG" "$UI_PORT"
pg_load "$UI_PORT" 1
e2e=0
KORVEL_E2E_POSTGRES_CONN=$(app_conn "$UI_PORT") KORVEL_E2E_ERP_CONN=$(erp_conn "$UI_PORT") \
  node "$ROOT/ui/e2e/run.mjs" "$ROOT/$BUILD/korvel-server" "$ROOT/$BUILD/browser" || e2e=$?
# 77: skipped, and said why (never under CI=true when the browser is missing).
[ "$e2e" = 0 ] || [ "$e2e" = 77 ] || status=1
exit $status
