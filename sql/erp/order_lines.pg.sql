-- Reads the lines of one order with their document-currency and TRY amounts,
-- by header id, in line order. The product groups of each line come from
-- product_groups, kept in the service and matched on the item code there:
-- joining the product function here scanned it for every order read.
-- params: $1=@p1
-- VARNE_V3.dbo.x is named dbo.x here, which resolves under any database name.
-- Lines without SortOrder come first, as in SQL Server's ascending order.
-- WITH (NOLOCK) has no counterpart: readers never block here.
SELECT
    upper(L.OrderLineID::text) AS OrderLineID,
    L.SortOrder,
    L.ItemTypeCode,
    L.ItemCode,
    L.ColorCode,
    L.ItemDim1Code,
    L.ItemDim2Code,
    L.ItemDim3Code,
    L.Qty1,
    L.Qty2,
    COALESCE(CD.Price, 0) AS Price,
    COALESCE(CD.CurrencyCode, COALESCE(L.DocCurrencyCode, 'TRY')) AS DocCurrencyCode,
    COALESCE(CD.RelationCurrencyCode, COALESCE(L.DocCurrencyCode, 'TRY')) AS RelationCurrencyCode,
    COALESCE(CD.ExchangeRate, COALESCE(L.PriceExchangeRate, 1)) AS PriceExchangeRate,
    COALESCE(CD.PriceVI, COALESCE(L.Price, 0)) AS DocPrice,
    COALESCE(CD.AmountVI, COALESCE(L.Price, 0) * COALESCE(L.Qty1, 0)) AS DocAmount,
    COALESCE(CD.LDiscount1, 0) AS LineDiscount,
    COALESCE(CD.TDiscount1, 0) AS TotalDiscount,
    COALESCE(CD.TaxBase, 0) AS TaxBase,
    COALESCE(CD.Pct, 0) AS Pct,
    COALESCE(CD.Vat, 0) AS VatAmount,
    COALESCE(CD.VatDeducation, 0) AS VatDeducation,
    COALESCE(CD.NetAmount, 0) AS NetAmount,
    COALESCE(CL.Price, COALESCE(CD.Price, 0)) AS LocalPrice,
    COALESCE(CL.Amount, COALESCE(CD.Amount, 0)) AS LocalAmount,
    L.VatRate,
    L.PCTRate,
    L.DeliveryDate,
    L.PlannedDateOfLading,
    L.LineDescription,
    L.IsClosed,
    L.CreatedUserName,
    L.CreatedDate,
    L.LastUpdatedUserName,
    L.LastUpdatedDate
FROM dbo.trOrderLine AS L
LEFT JOIN dbo.trOrderLineCurrency AS CD
    ON CD.OrderLineID = L.OrderLineID
   AND CD.CurrencyCode = COALESCE(NULLIF(btrim(L.DocCurrencyCode), ''), 'TRY')
LEFT JOIN dbo.trOrderLineCurrency AS CL
    ON CL.OrderLineID = L.OrderLineID
   AND CL.CurrencyCode = 'TRY'
WHERE L.OrderHeaderID = $1
ORDER BY L.SortOrder ASC NULLS FIRST
