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
)

# Node.js parses the T-SQL statements in the tests. The machine may carry its
# own Node.js build (which conflicts with Debian's npm), so Debian's is
# installed only when there is none.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  PACKAGES+=(nodejs npm)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi
