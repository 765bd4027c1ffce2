#!/usr/bin/env bash
# Installs the built service under PREFIX:
#   PREFIX/bin/korvel-server
#   PREFIX/lib/systemd/system/korvel.service   (its /usr/local paths set to PREFIX)
#   PREFIX/share/korvel/                       the service's working directory:
#     fonts/          links to Debian's DejaVu fonts (fonts-dejavu-core)
#     public/         the logo of the PDF documents
#     docs-ui/        the /docs page (from the build tree)
#     sql/app/schema.sql, sql/erp/schema.sql   the application schema and the ERP stand-in's
#     sql/app/schema-authz-notify.sql          the application schema's change notifications
#     sql/app/upgrade-*.sql                    upgrades of an existing application database
#     korvel.env.example                       every setting, commented
#     haproxy.cfg.example                      HAProxy before several instances
#     README.md
# Build first (scripts/test.sh or scripts/run.sh); KORVEL_BUILD_DIR names
# another build directory than build/. Creates no user and starts nothing:
# the README's "Installing as a service" does the rest.
#   scripts/install.sh PREFIX
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/lib/assets.sh"

PREFIX=${1:?usage: scripts/install.sh PREFIX (for example /usr/local)}
PREFIX=${PREFIX%/}
BUILD=${KORVEL_BUILD_DIR:-$ROOT/build}
for f in "$BUILD/korvel-server" "$BUILD/docs-ui/index.html"; do
  [ -e "$f" ] || { echo "install: $f is missing; build first (scripts/test.sh)" >&2; exit 1; }
done

SHARE=$PREFIX/share/korvel
install -d "$PREFIX/bin" "$PREFIX/lib/systemd/system" "$SHARE/public" "$SHARE/docs-ui" "$SHARE/sql/app" "$SHARE/sql/erp"
install -m 0755 "$BUILD/korvel-server" "$PREFIX/bin/korvel-server"
sed "s|/usr/local|$PREFIX|g" "$ROOT/deploy/korvel.service" >"$PREFIX/lib/systemd/system/korvel.service"
chmod 0644 "$PREFIX/lib/systemd/system/korvel.service"
provide_fonts "$SHARE"
install -m 0644 "$ROOT/public/Varne-Tekstil-A.s-Logolu.jpeg" "$SHARE/public/"
install -m 0644 "$BUILD"/docs-ui/* "$SHARE/docs-ui/"
install -m 0644 "$ROOT/sql/app/schema.sql" "$SHARE/sql/app/schema.sql"
install -m 0644 "$ROOT/sql/app/schema-authz-notify.sql" "$SHARE/sql/app/schema-authz-notify.sql"
install -m 0644 "$ROOT"/sql/app/upgrade-*.sql "$SHARE/sql/app/"
install -m 0644 "$ROOT/sql/erp/schema.sql" "$SHARE/sql/erp/schema.sql"
sed "s|/usr/local|$PREFIX|g" "$ROOT/deploy/korvel.env.example" >"$SHARE/korvel.env.example"
chmod 0644 "$SHARE/korvel.env.example"
install -m 0644 "$ROOT/deploy/haproxy.cfg" "$SHARE/haproxy.cfg.example"
install -m 0644 "$ROOT/README.md" "$SHARE/README.md"
echo "installed under $PREFIX; unit: $PREFIX/lib/systemd/system/korvel.service"
