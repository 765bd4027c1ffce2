-- Demo data for entering and editing orders (loaded after demo-data.sql):
--
--   psql -v ON_ERROR_STOP=1 -d varne_v3 [-v scale=N] -f sql/erp/demo-orders.sql
--
-- The base data already gives what a new order needs: variants in several
-- colours and sizes, customers of four markets and daily USD, EUR and GBP
-- rates up to today. This file adds one stored order to edit whose lines
-- are in every state an update meets:
--
--   order 1-WS-3-E0001 (id 3f6c2a10-5b7e-4c1d-9a2e-0000000000e1), customer
--   IST 1001 (market IST), in USD at the day's rate:
--     line 1  open
--     line 2  closed (packed): never changed by an update
--     line 3  invoiced: may change, never be deleted
--     line 4  open, with a second colour
--
-- Its number lies outside the sequence's form, so it never meets a drawn
-- number. The scale does not change this file.
\set ON_ERROR_STOP on
SET search_path = dbo;

INSERT INTO trOrderHeader (OrderHeaderID, OrderTypeCode, ProcessCode, OrderNumber, IsCancelOrder, OrderDate,
    DocumentNumber, PaymentTerm, Description, InternalDescription, CurrAccTypeCode, CurrAccCode, TaxTypeCode,
    CompanyCode, OfficeCode, StoreTypeCode, StoreCode, WarehouseCode, OrdererCompanyCode, OrdererOfficeCode,
    DocCurrencyCode, LocalCurrencyCode, ExchangeRate, IsCreditSale, IsCreditableConfirmed, CreditableConfirmedUser,
    CreditableConfirmedDate, IsClosed, ApplicationCode, CreatedUserName, CreatedDate, LastUpdatedUserName,
    LastUpdatedDate)
SELECT '3f6c2a10-5b7e-4c1d-9a2e-0000000000e1', 1, 'WS', '1-WS-3-E0001', false, CURRENT_DATE - 3,
       '', 0, 'Düzenleme örneği: açık, paketlenmiş ve faturalanmış satırlar', '', 3, 'IST 1001', 0,
       1, '101', 5, '', '1-0-12', 1, '101',
       'USD', 'TRY', r.Rate, true, true, 'V3-AYSE3',
       CURRENT_DATE - 3, false, 'Order', 'V3-AYSE3', CURRENT_DATE - 3, 'V3-AYSE3', CURRENT_DATE - 3
FROM AllExchangeRates AS r
WHERE r.CurrencyCode = 'USD' AND r.RelationCurrencyCode = 'TRY' AND r.ExchangeTypeCode = 6 AND r.Date = CURRENT_DATE;

CREATE TEMP TABLE demo_edit_line (
    n      int PRIMARY KEY,
    id     uuid,
    item   varchar(30),
    color  varchar(10),
    size   varchar(10),
    dim2   varchar(10),
    qty    double precision,
    price  double precision,
    closed boolean
);
INSERT INTO demo_edit_line VALUES
    (1, '3f6c2a10-5b7e-4c1d-9a2e-0000000e1001', 'VR25Y-GML-001', 'BYZ', 'M',  '',    6, 12.5, false),
    (2, '3f6c2a10-5b7e-4c1d-9a2e-0000000e1002', 'VR25Y-GML-001', 'BYZ', 'L',  '',    6, 12.5, true),
    (3, '3f6c2a10-5b7e-4c1d-9a2e-0000000e1003', 'VR25Y-GML-001', 'MAV', 'M',  '',    4, 12.5, false),
    (4, '3f6c2a10-5b7e-4c1d-9a2e-0000000e1004', 'VR25Y-GML-002', 'LCV', (SELECT min(ItemDim1Code) FROM prItemVariant
         WHERE ItemCode = 'VR25Y-GML-002' AND ColorCode = 'LCV' AND ItemDim2Code = 'BYZ'), 'BYZ', 3, 15, false);

INSERT INTO trOrderLine (OrderLineID, OrderHeaderID, SortOrder, ItemTypeCode, ItemCode, ColorCode, ItemDim1Code,
    ItemDim2Code, ItemDim3Code, Qty1, Qty2, CancelQty1, CancelQty2, DeliveryDate, LineDescription, VatCode, VatRate,
    PCTCode, PCTRate, LDisRate1, DocCurrencyCode, PriceCurrencyCode, PriceExchangeRate, Price, IsClosed,
    CreatedUserName, CreatedDate, LastUpdatedUserName, LastUpdatedDate)
SELECT l.id, h.OrderHeaderID, l.n, 1, l.item, l.color, l.size, l.dim2, '', l.qty, 0, 0, 0, CURRENT_DATE + 30, '',
       '', 10, '%0', 0, 0, 'USD', 'USD', h.ExchangeRate, l.price, l.closed,
       'V3-AYSE3', CURRENT_DATE - 3, 'V3-AYSE3', CURRENT_DATE - 3
FROM demo_edit_line AS l
CROSS JOIN trOrderHeader AS h
WHERE h.OrderHeaderID = '3f6c2a10-5b7e-4c1d-9a2e-0000000000e1';

-- Currency rows as the service computes them: VAT 10 %, no discount.
INSERT INTO trOrderLineCurrency (OrderLineID, CurrencyCode, RelationCurrencyCode, ExchangeRate, PriceVI, AmountVI,
    Price, Amount, LDiscount1, TDiscount1, TaxBase, Pct, Vat, VatDeducation, NetAmount, CreatedUserName, CreatedDate)
SELECT l.id, c.code, 'USD', h.ExchangeRate,
       l.price * 1.1 * c.f, l.price * l.qty * 1.1 * c.f, l.price * c.f, l.price * l.qty * c.f, 0, 0,
       l.price * l.qty * c.f, 0, l.price * l.qty * 0.1 * c.f, 0, l.price * l.qty * 1.1 * c.f,
       'V3-AYSE3', CURRENT_DATE - 3
FROM demo_edit_line AS l
CROSS JOIN trOrderHeader AS h
CROSS JOIN LATERAL (VALUES ('USD', 1::double precision), ('TRY', h.ExchangeRate)) AS c (code, f)
WHERE h.OrderHeaderID = '3f6c2a10-5b7e-4c1d-9a2e-0000000000e1';

-- An invoice of line 3.
INSERT INTO trInvoiceHeader (InvoiceHeaderID, InvoiceNumber, InvoiceDate, IsReturn, CurrAccTypeCode, CurrAccCode,
    DocCurrencyCode)
VALUES ('3f6c2a10-5b7e-4c1d-9a2e-0000000e1f01', '1-WS-8-E000001', CURRENT_DATE - 1, false, 3, 'IST 1001', 'USD');
INSERT INTO trInvoiceLine (InvoiceLineID, InvoiceHeaderID, SortOrder, ItemTypeCode, ItemCode, ColorCode,
    ItemDim1Code, ItemDim2Code, Qty1, Price, OrderLineID)
SELECT '3f6c2a10-5b7e-4c1d-9a2e-0000000e1f11', '3f6c2a10-5b7e-4c1d-9a2e-0000000e1f01', 1, 1, l.item, l.color,
       l.size, l.dim2, l.qty, l.price, l.id
FROM demo_edit_line AS l
WHERE l.n = 3;

DROP TABLE demo_edit_line;
