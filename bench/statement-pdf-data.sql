-- Benchmark accounts for the statement PDF: BPA 0010, BPA 0100 and BPA 1000
-- with 10, 100 and 1,000 invoices in 2025 (three lines each), loaded on top
-- of the demo data by bench/statement-pdf-bench.sh.
\set ON_ERROR_STOP on
SET search_path = dbo;
SET client_min_messages = warning;
BEGIN;
CREATE TEMP TABLE bp_item AS
SELECT row_number() OVER (ORDER BY ItemCode) - 1 AS n, ItemCode
FROM (SELECT DISTINCT a.ItemCode FROM prItemAttribute a WHERE a.AttributeTypeCode = 41) AS t;
SELECT count(*) AS nitem FROM bp_item \gset

CREATE TEMP TABLE bp AS
SELECT a.code, k, md5('bp:' || a.code || ':' || k)::uuid AS id, 'BP-' || replace(a.code, ' ', '') || '-' || lpad(k::text, 5, '0') AS ref,
       DATE '2025-01-01' + (k * 364 / a.n) AS day
FROM (VALUES ('BPA 0010', 10), ('BPA 0100', 100), ('BPA 1000', 1000)) AS a(code, n)
CROSS JOIN LATERAL generate_series(1, a.n) AS k;

INSERT INTO cdCurrAcc (CurrAccTypeCode, CurrAccCode, CompanyCode, IsBlocked, CurrencyCode)
SELECT DISTINCT 3, code, 1, false, 'TRY' FROM bp;
INSERT INTO cdCurrAccDesc (CurrAccTypeCode, CurrAccCode, LangCode, CurrAccDescription)
SELECT DISTINCT 3, code, 'TR', 'ÖLÇÜM MÜŞTERİSİ ' || code FROM bp;
INSERT INTO prCurrAccAttribute (CurrAccTypeCode, CurrAccCode, AttributeTypeCode, AttributeCode)
SELECT DISTINCT 3, code, 1, 'IST' FROM bp;
INSERT INTO trCurrAccBook (CurrAccBookID, CurrAccTypeCode, CurrAccCode, DocumentDate, DueDate, RefNumber,
                           BaseApplicationCode, LineDescription, DocCurrencyCode)
SELECT id, 3, code, day, day + 60, ref, 'Invoice', 'Toptan satış faturası', 'TRY' FROM bp;
INSERT INTO trCurrAccBookCurrency (CurrAccBookID, CurrencyCode, Debit, Credit)
SELECT id, 'TRY', 1000 + k, 0 FROM bp;
INSERT INTO trCurrAccBookATAttribute (CurrAccBookID, AttributeTypeCode, AttributeCode)
SELECT id, 1, 'SATIS' FROM bp;
INSERT INTO trInvoiceHeader (InvoiceHeaderID, InvoiceNumber, InvoiceDate, CurrAccTypeCode, CurrAccCode, DocCurrencyCode, CurrAccBookID)
SELECT md5('bpi:' || ref)::uuid, ref, day, 3, code, 'TRY', id FROM bp;
INSERT INTO trInvoiceLine (InvoiceLineID, InvoiceHeaderID, SortOrder, ItemTypeCode, ItemCode, ColorCode, Qty1, Price)
SELECT md5('bpl:' || ref || ':' || j)::uuid, md5('bpi:' || ref)::uuid, j, 1, i.ItemCode, 'BYZ', 2 + j, 100 + j
FROM bp CROSS JOIN generate_series(1, 3) AS j
JOIN bp_item AS i ON i.n = (bp.k + j) % :nitem;
COMMIT;
ANALYZE;
