#!/usr/bin/env bash
# Fails when a source file includes a header of a higher layer, or when the
# folders of one layer include each other in a circle. The layers, bottom
# up (a folder may include its own layer and those below it):
#   0 base                                        logging, settings, text, JSON, domain errors
#   1 http db                                     transport and databases
#   2 deps auth authz auditlog rates render       handler dependencies, identity, access,
#                                                 activity log, exchange rates, PDF/XLSX rendering
#   3 users orders catalog finance mail           the features
#   4 app                                         start-up and wiring only
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
declare -A LAYER=([base]=0 [http]=1 [db]=1 [deps]=2 [auth]=2 [authz]=2 [auditlog]=2 [rates]=2 [render]=2
                  [users]=3 [orders]=3 [catalog]=3 [finance]=3 [mail]=3 [app]=4)
bad=0
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
while IFS= read -r file; do
  dir=${file#"$ROOT/src/"}; dir=${dir%%/*}
  from=${LAYER[$dir]:-}
  if [ -z "$from" ]; then echo "unknown layer: src/$dir ($file)"; bad=1; continue; fi
  while IFS= read -r inc; do
    to_dir=${inc%%/*}
    to=${LAYER[$to_dir]:-}
    [ -z "$to" ] && continue  # generated or outside headers
    if [ "$to" -gt "$from" ]; then echo "upward include: ${file#"$ROOT/"} includes \"$inc\""; bad=1; fi
    [ "$to_dir" != "$dir" ] && echo "$dir $to_dir" >>"$edges"
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find "$ROOT/src" -name '*.h' -o -name '*.cpp')

# A circle between folders: tsort reports one when the folder graph has it.
if cycle=$(sort -u "$edges" | tsort 2>&1 >/dev/null) && [ -z "$cycle" ]; then :; else
  echo "folders include each other in a circle:"; echo "$cycle" | sed -n 's/^tsort: /  /p'; bad=1
fi

# Feature services never speak HTTP: only the handler files of a feature
# (*_handler.* and *_handlers.*) take a request or write a response.
while IFS= read -r file; do
  case $(basename "$file") in *_handler.h|*_handler.cpp|*_handlers.h|*_handlers.cpp) continue ;; esac
  if grep -qE '#include "http/message.h"|http::(Request|Response|RequestContext)\b' "$file"; then
    echo "a feature service speaks HTTP: ${file#"$ROOT/"} (move it into a *_handlers file)"; bad=1
  fi
done < <(find "$ROOT/src/users" "$ROOT/src/orders" "$ROOT/src/catalog" "$ROOT/src/finance" "$ROOT/src/mail" \
           -name '*.h' -o -name '*.cpp')

[ $bad -eq 0 ] && echo "layering: no upward include, no circle between folders, no HTTP in feature services"
exit $bad
