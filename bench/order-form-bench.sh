#!/usr/bin/env bash
# Times the order form of a 10-line and a 300-line order: the ERP reads and
# the rendering separately, per page, and the peak RSS
# (bench/order_form_bench.cpp). Rendering time per page should not grow with
# the size of the order.
#
#   bench/order-form-bench.sh [ROUNDS]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/lib/assets.sh"
source "$ROOT/bench/lib.sh"

ROUNDS=${1:-20}
PORT=${BENCH_PG_PORT:-55480}
DIR=/tmp/korvel-bench-pg-$PORT
WORK=$(mktemp -d)

install_and_build "$ROOT"

bench_fresh_pg
pg_load "$PORT" 1

# Two orders of synthetic models: 10 lines in 10 rows, and 300 lines (three
# sizes of 100 models) in 100 rows.
pg_psql "$PORT" -d varne_v3 <<'SQL'
INSERT INTO dbo.trOrderHeader (OrderHeaderID, OrderTypeCode, ProcessCode, OrderNumber, OrderDate, Description,
    InternalDescription, CurrAccTypeCode, CurrAccCode, CompanyCode, OfficeCode, DocCurrencyCode, CreatedUserName)
VALUES ('b0000000-0000-4000-8000-000000000010', 1, 'WS', 'BENCH-10', CURRENT_DATE, 'Bench', '', 3, 'IST 1001', 1,
        '101', 'TRY', 'V3-BENCH'),
       ('b0000000-0000-4000-8000-000000000300', 1, 'WS', 'BENCH-300', CURRENT_DATE, 'Bench', '', 3, 'IST 1001', 1,
        '101', 'TRY', 'V3-BENCH');
INSERT INTO dbo.trOrderLine (OrderLineID, OrderHeaderID, SortOrder, ItemTypeCode, ItemCode, ColorCode, ItemDim1Code,
    Qty1, DocCurrencyCode, Price, DeliveryDate, LineDescription, VatRate)
SELECT md5('bench-10:' || m)::uuid, 'b0000000-0000-4000-8000-000000000010', m, 1, 'BENCH-M' || lpad(m::text, 3, '0'),
       'SYH', '48', 4, 'TRY', 1000, CURRENT_DATE + 20, 'Askılı sevk, etiketli ve paketli', 10
FROM generate_series(1, 10) AS m;
INSERT INTO dbo.trOrderLine (OrderLineID, OrderHeaderID, SortOrder, ItemTypeCode, ItemCode, ColorCode, ItemDim1Code,
    Qty1, DocCurrencyCode, Price, DeliveryDate, LineDescription, VatRate)
SELECT md5('bench-300:' || m || ':' || s)::uuid, 'b0000000-0000-4000-8000-000000000300', m * 10 + s, 1,
       'BENCH-M' || lpad(m::text, 3, '0'), 'SYH', (44 + 2 * s)::text, 4, 'TRY', 1000, CURRENT_DATE + 20,
       'Askılı sevk, etiketli ve paketli', 10
FROM generate_series(1, 100) AS m, generate_series(1, 3) AS s;
SQL

provide_fonts "$WORK"
mkdir -p "$WORK/public"
cp "$ROOT/public/Varne-Tekstil-A.s-Logolu.jpeg" "$WORK/public/"
cd "$WORK"
MSSQL_CONN=$(erp_conn "$PORT") "$ROOT/build/bench/korvel-bench-order-form" "$ROUNDS" \
  b0000000-0000-4000-8000-000000000010 b0000000-0000-4000-8000-000000000300
