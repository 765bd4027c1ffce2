# Installs what is missing and builds the project into build/ (Ninja,
# ccache): the first step of every script that runs the service or tests.
#   install_and_build ROOT [DIR [CMAKE_ARGS...]]
# shellcheck shell=bash
install_and_build() {
  local root=$1 dir=${2:-build}
  shift $(($# > 1 ? 2 : 1))
  # Work trees of one repository share the compiler cache: paths inside the
  # tree are hashed relative to it.
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
  "$root/scripts/install-deps.sh"
  cmake -S "$root" -B "$root/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  # BUILD_JOBS caps the parallel compile jobs (on a machine shared with
  # other builds); all cores by default.
  cmake --build "$root/$dir" -j "${BUILD_JOBS:-$(nproc)}"
  provide_docs_ui "$root" "$root/$dir"
}

# The interactive API page (/docs): Swagger UI's prebuilt files from the
# npm registry, pinned by docs-ui/package-lock.json, and the page's own
# files, copied into DIR/docs-ui, where the service finds them beside its
# binary. The service's one asset that is not a Debian package.
#   provide_docs_ui ROOT DIR
DOCS_UI_PACKAGE_FILES=(swagger-ui-bundle.js swagger-ui.css favicon-16x16.png favicon-32x32.png LICENSE NOTICE)
provide_docs_ui() {
  local src=$1/docs-ui out=$2/docs-ui f
  # npm ci only when the lock changed since the last install, and without
  # install scripts (the package's only one reports usage over the network).
  if [ ! -f "$src/node_modules/.package-lock.json" ] ||
    [ "$src/package-lock.json" -nt "$src/node_modules/.package-lock.json" ]; then
    (cd "$src" && npm ci --ignore-scripts --no-audit --no-fund --silent)
  fi
  mkdir -p "$out"
  for f in "${DOCS_UI_PACKAGE_FILES[@]}"; do cp -p "$src/node_modules/swagger-ui-dist/$f" "$out/"; done
  cp -p "$src/index.html" "$src/korvel-docs.js" "$src/korvel-docs.css" "$out/"
}
