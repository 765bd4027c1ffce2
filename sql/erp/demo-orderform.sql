-- Demo orders for the printed order form, beside the orders of demo-data.sql:
--   1-WS-3-00901  every variant of the catalogue (three pages): shirts,
--                 trousers, suits, children's sizes, accessories, second
--                 colours, some sizes packed, long line descriptions
--   1-WS-3-00902  a long order description and line descriptions that wrap
-- Loaded after demo-data.sql; deterministic like it.

\set ON_ERROR_STOP on

INSERT INTO dbo.trOrderHeader (OrderHeaderID, OrderTypeCode, ProcessCode, OrderNumber, OrderDate, OrderTime,
    Description, InternalDescription, CurrAccTypeCode, CurrAccCode, CompanyCode, OfficeCode, WarehouseCode,
    DocCurrencyCode, LocalCurrencyCode, ExchangeRate, CreatedUserName, CreatedDate, LastUpdatedUserName,
    LastUpdatedDate)
VALUES
    ('3f6c2a10-5b7e-4c1d-9a2e-000000000901', 1, 'WS', '1-WS-3-00901', CURRENT_DATE - 3, '10:15',
     'Sezon açılışı: tüm koleksiyondan seri beden', '', 3, 'IST 1001', 1, '101', '1-0-12',
     'TRY', 'TRY', 1, 'V3-AYSE3', LOCALTIMESTAMP, 'V3-AYSE3', LOCALTIMESTAMP),
    ('3f6c2a10-5b7e-4c1d-9a2e-000000000902', 1, 'WS', '1-WS-3-00902', CURRENT_DATE - 1, '16:40',
     'Teslimat iki partide: önce gömlek ve pantolonlar, sonra takım elbise ve aksesuarlar. Kolilere mağaza '
     || 'kodu yazılacak; fatura irsaliyeyle değil e-posta ile gönderilecek. Onaysız sevk yapılmaz.',
     'Öncelikli müşteri', 3, 'ANK 2001', 1, '101', '1-0-12',
     'TRY', 'TRY', 1, 'V3-ZEYNEP', LOCALTIMESTAMP, 'V3-ZEYNEP', LOCALTIMESTAMP);

-- 00901: one line per variant, in catalogue order.
INSERT INTO dbo.trOrderLine (OrderLineID, OrderHeaderID, SortOrder, ItemTypeCode, ItemCode, ColorCode,
    ItemDim1Code, ItemDim2Code, Qty1, DocCurrencyCode, PriceCurrencyCode, PriceExchangeRate, Price,
    DeliveryDate, LineDescription, VatRate, IsClosed, CreatedUserName, LastUpdatedUserName)
SELECT md5('orderform-901:' || v.ItemCode || ':' || COALESCE(v.ColorCode, '') || ':' || COALESCE(v.ItemDim1Code, '')
           || ':' || COALESCE(v.ItemDim2Code, ''))::uuid,
       '3f6c2a10-5b7e-4c1d-9a2e-000000000901',
       row_number() OVER (ORDER BY v.ItemCode, v.ColorCode, v.ItemDim2Code, v.ItemDim1Code),
       1, v.ItemCode, COALESCE(v.ColorCode, ''), v.ItemDim1Code, NULLIF(v.ItemDim2Code, ''),
       1 + abs(hashtext(v.ItemCode || v.ColorCode || v.ItemDim1Code)) % 6,
       'TRY', 'TRY', 1,
       CASE WHEN v.ItemCode LIKE '%TKM%' THEN 4850 WHEN v.ItemCode LIKE '%CKT%' THEN 3290
            WHEN v.ItemCode LIKE '%PNT%' THEN 990 WHEN v.ItemCode LIKE '%AKS%' THEN 340 ELSE 780 END,
       CURRENT_DATE + 21,
       CASE WHEN v.ItemCode LIKE '%TKM%' THEN 'Askılı ve kılıflı sevk; ceket ve pantolon aynı bedende eşlenecek'
            WHEN v.ItemCode LIKE '%AKS%' THEN 'Kutulu'
            ELSE '' END,
       10,
       v.ItemCode LIKE '%PNT-001' AND v.ItemDim1Code IN ('46', '48'),
       'V3-AYSE3', 'V3-AYSE3'
FROM dbo.prItemVariant v
JOIN dbo.cdItem i ON i.ItemTypeCode = v.ItemTypeCode AND i.ItemCode = v.ItemCode AND NOT i.IsBlocked
WHERE v.ItemTypeCode = 1;

-- 00902: a few lines whose descriptions wrap over several lines of the grid.
INSERT INTO dbo.trOrderLine (OrderLineID, OrderHeaderID, SortOrder, ItemTypeCode, ItemCode, ColorCode,
    ItemDim1Code, ItemDim2Code, Qty1, DocCurrencyCode, PriceCurrencyCode, PriceExchangeRate, Price,
    DeliveryDate, LineDescription, VatRate, IsClosed, CreatedUserName, LastUpdatedUserName)
VALUES
    ('3f6c2a10-5b7e-4c1d-9a2e-000000902001', '3f6c2a10-5b7e-4c1d-9a2e-000000000902', 1, 1, 'VR25Y-GML-001', 'BYZ',
     'M', NULL, 12, 'TRY', 'TRY', 1, 780, CURRENT_DATE + 14,
     'Yaka içi logolu etiket dikilecek, her gömlek ayrı şeffaf poşette ve karton kutuda altışarlı paketlenecek', 10,
     false, 'V3-ZEYNEP', 'V3-ZEYNEP'),
    ('3f6c2a10-5b7e-4c1d-9a2e-000000902002', '3f6c2a10-5b7e-4c1d-9a2e-000000000902', 2, 1, 'VR25Y-GML-001', 'BYZ',
     'L', NULL, 12, 'TRY', 'TRY', 1, 780, CURRENT_DATE + 14, '', 10, false, 'V3-ZEYNEP', 'V3-ZEYNEP'),
    ('3f6c2a10-5b7e-4c1d-9a2e-000000902003', '3f6c2a10-5b7e-4c1d-9a2e-000000000902', 3, 1, 'VR25Y-PNT-001', 'LCV',
     '50', NULL, 8, 'TRY', 'TRY', 1, 990, CURRENT_DATE + 14,
     'Paça boyu işlenmemiş gönderilecek; ütülü ve askılı, bel etiketinde beden ve renk kodu okunaklı '
     || 'olmalı; sevkten önce kalite kontrol raporu istenecek', 10, false, 'V3-ZEYNEP', 'V3-ZEYNEP'),
    ('3f6c2a10-5b7e-4c1d-9a2e-000000902004', '3f6c2a10-5b7e-4c1d-9a2e-000000000902', 4, 1, 'VR25Y-AKS-001', '',
     'STD', NULL, 30, 'TRY', 'TRY', 1, 340, CURRENT_DATE + 30, 'Hediye kutusunda', 20, false, 'V3-ZEYNEP',
     'V3-ZEYNEP');

-- Currency rows of both orders as the service computes them (VAT of the
-- line, no discount), as every order the ERP holds has them: the order read
-- takes its prices and amounts from these rows.
INSERT INTO dbo.trOrderLineCurrency (OrderLineID, CurrencyCode, RelationCurrencyCode, ExchangeRate, PriceVI,
    AmountVI, Price, Amount, LDiscount1, TDiscount1, TaxBase, Pct, Vat, VatDeducation, NetAmount, CreatedUserName,
    CreatedDate)
SELECT l.OrderLineID, 'TRY', 'TRY', 1, l.Price * (1 + l.VatRate / 100), l.Price * l.Qty1 * (1 + l.VatRate / 100),
       l.Price, l.Price * l.Qty1, 0, 0, l.Price * l.Qty1, 0, l.Price * l.Qty1 * l.VatRate / 100, 0,
       l.Price * l.Qty1 * (1 + l.VatRate / 100), l.CreatedUserName, LOCALTIMESTAMP
FROM dbo.trOrderLine l
WHERE l.OrderHeaderID IN ('3f6c2a10-5b7e-4c1d-9a2e-000000000901', '3f6c2a10-5b7e-4c1d-9a2e-000000000902');
