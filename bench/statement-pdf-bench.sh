#!/usr/bin/env bash
# Measures the detailed statement PDF (GET /api/export-pdf) for statements of
# 10, 100 and 1,000 document rows (bench/statement-pdf-data.sql):
#   * directly, in-process (bench/statement_pdf_direct.cpp): query time and
#     rendering time apart, rendering time per page (wall clock and CPU), peak
#     RSS of the runner;
#   * through the service, one request at a time: median time per request,
#     its ratio to the direct query + rendering time, and how much the
#     service's resident memory grew while it served the 1,000-row document.
# Checks that rendering CPU time per page of the 1,000-row document stays
# within 30 % of the 100-row one, and that the service grows by less than
# 100 MB.
#
#   bench/statement-pdf-bench.sh [RUNS]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/lib/assets.sh"
source "$ROOT/bench/lib.sh"

RUNS=${1:-5}
PORT=${BENCH_PG_PORT:-55480}
HTTP_PORT=${BENCH_HTTP_PORT:-18090}
DIR=/tmp/korvel-bench-pg-$PORT
WORK=$(mktemp -d)
ACCOUNTS=(BPA0010 BPA0100 BPA1000)

install_and_build "$ROOT"
provide_fonts "$WORK"
mkdir -p "$WORK/public" && cp "$ROOT/public/Varne-Tekstil-A.s-Logolu.jpeg" "$WORK/public/"

bench_fresh_pg
echo "loading demo data and the benchmark accounts..."
pg_load "$PORT" 1
pg_psql "$PORT" -d varne_v3 -f "$ROOT/bench/statement-pdf-data.sql" >/dev/null

bench_env "$PORT" "$HTTP_PORT"

echo
echo "direct (no HTTP), median of $RUNS runs:"
DIRECT=$(cd "$WORK" && "$ROOT/build/bench/korvel-bench-statement-pdf" "$RUNS" "${ACCOUNTS[@]}")
printf '%s\n' "$DIRECT"

bench_start_server "$WORK"
TOKEN=$(bench_login admin)

rss_kb() { awk -v k="$1:" '$1 == k {print $2}' "/proc/$SERVER_PID/status"; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# One request first, so the pools, fonts and caches are in place.
curl -s -o /dev/null -H "Authorization: Bearer $TOKEN" \
  "http://$LISTEN_ADDR/api/export-pdf?accountcode=BPA0010&startdate=2025-01-01&enddate=2025-12-31&parislemler=SATIS"
RSS_BEFORE=$(rss_kb VmRSS)

echo
echo "through the service, one request at a time, median of $RUNS:"
printf '%-10s %10s %12s %8s\n' account service_ms direct_ms ratio
for acc in "${ACCOUNTS[@]}"; do
  url="http://$LISTEN_ADDR/api/export-pdf?accountcode=$acc&startdate=2025-01-01&enddate=2025-12-31&parislemler=SATIS"
  svc=$(for _ in $(seq 1 "$RUNS"); do
          curl -s -o /dev/null -w '%{http_code} %{time_total}\n' -H "Authorization: Bearer $TOKEN" "$url"
        done | awk '$1 != 200 {print "HTTP " $1 > "/dev/stderr"; exit 1} {print $2 * 1000}' | median)
  direct=$(printf '%s\n' "$DIRECT" | awk -v a="$acc" '$1 == a {print $4 + $5}')
  printf '%-10s %10.1f %12.1f %8.2f\n' "$acc" "$svc" "$direct" "$(awk -v s="$svc" -v d="$direct" 'BEGIN {print s / d}')"
done
RSS_PEAK=$(rss_kb VmHWM)
GROWTH_MB=$(awk -v a="$RSS_BEFORE" -v b="$RSS_PEAK" 'BEGIN {printf "%.1f", (b - a) / 1024}')
echo
echo "service RSS: $((RSS_BEFORE / 1024)) MB after the first request, peak $((RSS_PEAK / 1024)) MB: +$GROWTH_MB MB"

per_page() { printf '%s\n' "$DIRECT" | awk -v a="$1" '$1 == a {print $8}'; }
P100=$(per_page BPA0100)
P1000=$(per_page BPA1000)
status=0
if awk -v a="$P100" -v b="$P1000" 'BEGIN {exit !(b <= a * 1.3 && b >= a * 0.7)}'; then
  echo "ok: rendering CPU per page $P1000 ms (1,000 rows) vs $P100 ms (100 rows), within 30 %"
else
  echo "FAIL: rendering CPU per page $P1000 ms (1,000 rows) vs $P100 ms (100 rows)"; status=1
fi
if awk -v g="$GROWTH_MB" 'BEGIN {exit !(g < 100)}'; then
  echo "ok: the 1,000-row document adds $GROWTH_MB MB (< 100 MB) to the service"
else
  echo "FAIL: the service grew by $GROWTH_MB MB"; status=1
fi
exit $status
