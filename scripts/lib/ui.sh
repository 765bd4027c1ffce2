# The browser front-end in ui/: installed with npm ci when its lock changed,
# built into ui/dist when its sources (or the API description its client is
# generated from) changed since the last build.
#   build_ui ROOT
# shellcheck shell=bash
build_ui() {
  local ui=$1/ui stamp=$1/ui/dist/.built
  if [ ! -f "$ui/node_modules/.package-lock.json" ] ||
    [ "$ui/package-lock.json" -nt "$ui/node_modules/.package-lock.json" ]; then
    echo "installing the front-end's packages (npm ci)..."
    (cd "$ui" && npm ci --no-audit --no-fund --loglevel=error)
  fi
  if [ -f "$stamp" ] && [ -f "$ui/dist/index.html" ] &&
    [ -z "$(find "$ui/src" "$ui/index.html" "$ui/package.json" "$ui/package-lock.json" "$ui/vite.config.ts" \
      "$ui/tsconfig.json" "$1/api/openapi.json" -newer "$stamp" -print -quit 2>/dev/null)" ]; then
    return 0
  fi
  echo "building the front-end (ui/dist)..."
  (cd "$ui" && npm run --silent build >"$ui/.build.log" 2>&1) || { cat "$ui/.build.log" >&2; return 1; }
  grep -E 'dist/assets/index-.*\.js' "$ui/.build.log" || true
  touch "$stamp"
}
