-- Demo book entries for the statement screens and their PDFs, loaded after
-- demo-data.sql (the scale does not change them):
--   * IST 1002: 36 entries over the last two years in TRY and USD, a
--     statement of a few pages;
--   * ANK 2001: 480 entries over the last two years in TRY and EUR, most of
--     them invoices of 2-6 lines, a detailed statement of more than 50 pages;
--   * both include entries that share a date (the running balance then
--     follows the entry identifier) and long descriptions that wrap.
-- Invoices carry items that have all five attributes the breakdown shows
-- (main group, sub group, adult/children line, fit, short composition).
-- Deterministic: choices come from md5 hashes of fixed keys; dates are
-- relative to CURRENT_DATE. Reference numbers use the series 1-WS-9-,
-- 1-WR-9-, TH-9, CK-9 and VR-9, which no other demo file uses.

\set ON_ERROR_STOP on
SET search_path = dbo;
SET client_min_messages = warning;

BEGIN;

CREATE FUNCTION pg_temp.h(p_key text) RETURNS double precision
LANGUAGE sql IMMUTABLE AS $$
SELECT ('x' || substr(md5(p_key), 1, 8))::bit(32)::bigint / 4294967296.0
$$;
CREATE FUNCTION pg_temp.hint(p_key text, p_lo int, p_hi int) RETURNS int
LANGUAGE sql IMMUTABLE AS $$
SELECT p_lo + floor(pg_temp.h(p_key) * (p_hi - p_lo + 1))::int
$$;

-- Items with all five breakdown attributes, with one colour each.
CREATE TEMP TABLE st_item AS
SELECT row_number() OVER (ORDER BY v.ItemCode, v.ColorCode) - 1 AS n, v.ItemCode, v.ColorCode,
       80 + pg_temp.hint('st-price:' || v.ItemCode, 0, 120) * 10 AS try_price
FROM (SELECT DISTINCT ItemCode, COALESCE(ColorCode, '') AS ColorCode FROM prItemVariant) AS v
WHERE (SELECT count(DISTINCT a.AttributeTypeCode) FROM prItemAttribute a
       WHERE a.ItemCode = v.ItemCode AND a.AttributeTypeCode IN (1, 2, 44, 38, 41)) = 5;
SELECT count(*) AS nitem FROM st_item \gset

CREATE TEMP TABLE st_plan (customer varchar(30), foreign_currency varchar(10), rate numeric, entries int, tag text);
INSERT INTO st_plan VALUES
    ('IST 1002', 'USD', 34, 36, 'a'),
    ('ANK 2001', 'EUR', 37, 480, 'b');

CREATE TEMP TABLE st_book AS
SELECT e.*,
       md5('st-book:' || e.customer || ':' || e.k)::uuid AS book_id,
       CASE e.kind WHEN 'SATIS' THEN '1-WS-9-' WHEN 'IADE' THEN '1-WR-9-' WHEN 'TAHSILAT' THEN 'TH-9'
                   WHEN 'CEK' THEN 'CK-9' ELSE 'VR-9' END || e.tag || lpad(e.k::text, 5, '0') AS ref_number
FROM (
    SELECT p.customer, p.tag, p.rate, k,
           -- Every seventh entry shares its date with the one before.
           pg_temp.hint('st-days:' || p.customer || ':' || (k - CASE WHEN k % 7 = 0 THEN 1 ELSE 0 END), 0, 729) AS days,
           CASE WHEN pg_temp.h('st-cur:' || p.customer || ':' || k) < 0.45 THEN p.foreign_currency ELSE 'TRY' END
               AS currency,
           CASE WHEN pg_temp.h('st-kind:' || p.customer || ':' || k) < 0.62 THEN 'SATIS'
                WHEN pg_temp.h('st-kind:' || p.customer || ':' || k) < 0.66 THEN 'IADE'
                WHEN pg_temp.h('st-kind:' || p.customer || ':' || k) < 0.88 THEN 'TAHSILAT'
                WHEN pg_temp.h('st-kind:' || p.customer || ':' || k) < 0.96 THEN 'CEK'
                ELSE '' END AS kind
    FROM st_plan AS p
    CROSS JOIN LATERAL generate_series(1, p.entries) AS k
) AS e;

INSERT INTO trInvoiceHeader (InvoiceHeaderID, InvoiceNumber, InvoiceDate, IsReturn, CurrAccTypeCode,
                             CurrAccCode, DocCurrencyCode, CurrAccBookID)
SELECT md5('st-invoice:' || b.ref_number)::uuid, b.ref_number, CURRENT_DATE - b.days, b.kind = 'IADE', 3,
       b.customer, b.currency, b.book_id
FROM st_book AS b
WHERE b.kind IN ('SATIS', 'IADE');

INSERT INTO trInvoiceLine (InvoiceLineID, InvoiceHeaderID, SortOrder, ItemTypeCode, ItemCode, ColorCode,
                           Qty1, Price)
SELECT md5('st-line:' || b.ref_number || ':' || j)::uuid, md5('st-invoice:' || b.ref_number)::uuid, j, 1,
       i.ItemCode, i.ColorCode,
       s.sign * pg_temp.hint('st-qty:' || b.ref_number || ':' || j, 1, 30),
       s.sign * round(i.try_price / CASE WHEN b.currency = 'TRY' THEN 1 ELSE b.rate END, 2)
FROM st_book AS b
CROSS JOIN LATERAL (SELECT CASE WHEN b.kind = 'IADE' THEN -1 ELSE 1 END AS sign) AS s
CROSS JOIN LATERAL generate_series(1, CASE WHEN b.kind = 'IADE' THEN 1
                                           ELSE pg_temp.hint('st-n:' || b.ref_number, 2, 6) END) AS j
JOIN st_item AS i ON i.n = (pg_temp.hint('st-item:' || b.ref_number, 0, :nitem - 1) + (j - 1) * 3) % :nitem
WHERE b.kind IN ('SATIS', 'IADE');

INSERT INTO trCurrAccBook (CurrAccBookID, CurrAccTypeCode, CurrAccCode, DocumentDate, DueDate, RefNumber,
                           BaseApplicationCode, LineDescription, DocCurrencyCode, CreatedDate)
SELECT b.book_id, 3, b.customer, CURRENT_DATE - b.days,
       CURRENT_DATE - b.days + CASE b.kind WHEN 'SATIS' THEN 60 WHEN 'CEK' THEN 90 ELSE 0 END,
       b.ref_number,
       CASE b.kind WHEN 'SATIS' THEN 'Invoice' WHEN 'IADE' THEN 'Invoice' WHEN 'TAHSILAT' THEN 'Payment'
                   WHEN 'CEK' THEN 'Cheque' ELSE 'CurrAccVirement' END,
       CASE b.kind WHEN 'SATIS' THEN (ARRAY['Toptan satış faturası',
                                            'Toptan satış faturası - sezon siparişi, iki parti halinde sevk edildi',
                                            'İhracat öncesi iç piyasa satışı'])[pg_temp.hint('st-d:' || b.ref_number, 1, 3)]
                   WHEN 'IADE' THEN 'Satış iade faturası - kusurlu ürün iadesi'
                   WHEN 'TAHSILAT' THEN (ARRAY['Havale ile tahsilat', 'Nakit tahsilat', 'EFT tahsilatı'])
                                            [pg_temp.hint('st-d:' || b.ref_number, 1, 3)]
                   WHEN 'CEK' THEN 'Müşteri çeki - portföy'
                   ELSE 'Cari virman' END,
       b.currency,
       (CURRENT_DATE - b.days) + time '11:00'
FROM st_book AS b;

INSERT INTO trCurrAccBookCurrency (CurrAccBookID, CurrencyCode, ExchangeRate, Debit, Credit)
SELECT b.book_id, b.currency, CASE WHEN b.currency = 'TRY' THEN 1 ELSE b.rate END,
       CASE WHEN b.kind = 'SATIS' OR (b.kind = '' AND pg_temp.h('st-dir:' || b.ref_number) < 0.5)
            THEN amt.amount ELSE 0 END,
       CASE WHEN b.kind = 'SATIS' OR (b.kind = '' AND pg_temp.h('st-dir:' || b.ref_number) < 0.5)
            THEN 0 ELSE amt.amount END
FROM st_book AS b
LEFT JOIN (
    SELECT ih.CurrAccBookID, abs(round(sum(il.Qty1 * il.Price::double precision * 1.10)::numeric, 2)) AS invoice_amount
    FROM trInvoiceHeader AS ih
    JOIN trInvoiceLine AS il ON il.InvoiceHeaderID = ih.InvoiceHeaderID
    GROUP BY ih.CurrAccBookID
) AS inv ON inv.CurrAccBookID = b.book_id
CROSS JOIN LATERAL (
    SELECT COALESCE(inv.invoice_amount,
                    round(pg_temp.hint('st-amount:' || b.ref_number, 5000, 150000)
                          / CASE WHEN b.currency = 'TRY' THEN 1 ELSE b.rate END, 0)) AS amount
) AS amt;

INSERT INTO trCurrAccBookATAttribute (CurrAccBookID, AttributeTypeCode, AttributeCode)
SELECT book_id, 1, kind FROM st_book;

COMMIT;
