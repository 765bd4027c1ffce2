#!/usr/bin/env bash
# scripts/install.sh into a scratch prefix:
#   install_test.sh files BUILD   every file in place, paths set to the prefix
#   install_test.sh unit BUILD    the installed unit passes systemd-analyze verify
#                                 (exit 77, skipped, where systemd is absent)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
mode=$1 build=$2
PREFIX=$(mktemp -d /tmp/korvel-install-XXXXXX)
trap 'rm -rf "$PREFIX"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

KORVEL_BUILD_DIR=$build "$ROOT/scripts/install.sh" "$PREFIX" >/dev/null
UNIT=$PREFIX/lib/systemd/system/korvel.service

case $mode in
files)
  for f in bin/korvel-server lib/systemd/system/korvel.service share/korvel/korvel.env.example \
    share/korvel/haproxy.cfg.example share/korvel/fonts/DejaVuSans.ttf share/korvel/fonts/DejaVuSans-Bold.ttf \
    share/korvel/public/Varne-Tekstil-A.s-Logolu.jpeg share/korvel/docs-ui/index.html \
    share/korvel/docs-ui/swagger-ui-bundle.js share/korvel/sql/app/schema.sql share/korvel/sql/app/schema-authz-notify.sql \
    share/korvel/sql/app/upgrade-sessions.sql share/korvel/sql/erp/schema.sql; do
    [ -s "$PREFIX/$f" ] || fail "$f is missing or empty (a font link must reach its file)"
  done
  [ -x "$PREFIX/bin/korvel-server" ] || fail "korvel-server is not executable"
  "$PREFIX/bin/korvel-server" --version | grep -q '^korvel-server ' || fail "--version"
  grep -qx "ExecStart=$PREFIX/bin/korvel-server" "$UNIT" || fail "ExecStart does not name the installed binary"
  grep -qx "WorkingDirectory=$PREFIX/share/korvel" "$UNIT" || fail "WorkingDirectory is not the installed share"
  grep -qx "EnvironmentFile=/etc/korvel/korvel.env" "$UNIT" || fail "EnvironmentFile moved with the prefix"
  ! grep -q /usr/local "$UNIT" "$PREFIX/share/korvel/korvel.env.example" || fail "a /usr/local path is left"
  echo "ok: every file under $PREFIX"
  ;;
unit)
  if ! command -v systemd-analyze >/dev/null; then
    echo "SKIPPED: systemd-analyze is not installed (no systemd here); the unit is not verified"
    exit 77
  fi
  # verify exits 0 on unknown keys and other warnings: any word is a finding.
  out=$(systemd-analyze verify "$UNIT" 2>&1) || fail "systemd-analyze verify: $out"
  [ -z "$out" ] || fail "systemd-analyze verify: $out"
  echo "ok: systemd-analyze verify has nothing to say about the installed unit"
  ;;
*) fail "usage: install_test.sh files|unit BUILD" ;;
esac
