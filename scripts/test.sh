#!/usr/bin/env bash
# Installs what is missing, builds, starts throwaway databases and runs
# every test: the C++ unit and integration tests, the check that every ERP
# statement pair is complete and its T-SQL half parses, and the check that
# every name the T-SQL statements use is in the ERP catalogue
# (sql/erp/catalogue.json).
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

PORT=${TEST_PG_PORT:-55433}
DIR=/tmp/korvel-test-pg-$PORT
pg_stop "$DIR"
trap 'pg_stop "$DIR"' EXIT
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
exit $status
