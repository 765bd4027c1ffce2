#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the local run need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  libboost1.81-dev
  libpq-dev postgresql postgresql-contrib
  unixodbc-dev tdsodbc
  libssl-dev libcrypt-dev libcurl4-openssl-dev libfmt-dev
  libxlsxwriter-dev libcairo2-dev libfreetype-dev fonts-dejavu-core
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  curl wrk openssl
  poppler-utils
  python3
  python3-jsonschema
  python3-openpyxl
  clang
  libclang-rt-14-dev
  prometheus
  haproxy
)

# The browser tests drive headless Chromium (Selenium for the /docs page,
# playwright-core for the front-end, both with Debian's chromium). Where
# Chromium cannot be installed (no package for the architecture, no room)
# the rest still installs and those tests skip, saying why (under CI=true
# the front-end's browser tests fail instead).
BROWSER_PACKAGES=(chromium chromium-driver python3-selenium)

# Node.js parses the T-SQL statements in the tests. The machine may carry its
# own Node.js build (which conflicts with Debian's npm), so Debian's is
# installed only when there is none.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  PACKAGES+=(nodejs npm)
fi

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
missing_of() {
  local p
  for p in "$@"; do installed "$p" || echo "$p"; done
}

mapfile -t missing < <(missing_of "${PACKAGES[@]}")
mapfile -t missing_browser < <(missing_of "${BROWSER_PACKAGES[@]}")
prometheus_was_installed=0
installed prometheus && prometheus_was_installed=1
haproxy_was_installed=0
installed haproxy && haproxy_was_installed=1

if ((${#missing[@]} + ${#missing_browser[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} ${missing_browser[*]} (run as root to install them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=600 update -qq
fi
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi
if ((${#missing_browser[@]})); then
  echo "installing: ${missing_browser[*]}"
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing_browser[@]}" ||
    echo "⚠️ Chromium could not be installed: the browser tests will skip" >&2
fi

# The front-end (ui/) builds with Vite 7, which needs Node.js 20.19 or newer;
# Debian 12's own nodejs is older, so a newer one must come from elsewhere.
if ! node -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit(a > 20 || (a === 20 && b >= 19) ? 0 : 1)' 2>/dev/null; then
  echo "Node.js 20.19 or newer is needed to build the front-end in ui/ (found: $(node --version 2>/dev/null || echo none)). Install a newer Node.js (for example the NodeSource packages for Debian) and run this again." >&2
  exit 1
fi

# Only promtool of the prometheus package is wanted (it checks /metrics in
# the tests). On a machine run by systemd the package enables and starts a
# Prometheus server of its own: stop it again, once, right after installing.
if [ "$prometheus_was_installed" = 0 ] && [ -d /run/systemd/system ] &&
  systemctl is-active --quiet prometheus 2>/dev/null; then
  systemctl disable --now prometheus >/dev/null 2>&1 || true
fi
# Likewise only the haproxy program is wanted (scripts/run.sh INSTANCES=2
# and the TwoInstances test start their own); its packaged service would
# would run with the package's own configuration for nothing.
if [ "$haproxy_was_installed" = 0 ] && [ -d /run/systemd/system ] &&
  systemctl is-active --quiet haproxy 2>/dev/null; then
  systemctl disable --now haproxy >/dev/null 2>&1 || true
fi
