-- Reads the lines of one order with their document-currency and TRY amounts,
-- by header id, in line order. The product groups of each line come from
-- product_groups, kept in the service and matched on the item code there:
-- joining the product function here scanned it for every order read.
-- params: $1=@p1
SELECT
    CAST(L.OrderLineID AS varchar(36)) AS OrderLineID,
    L.SortOrder,
    L.ItemTypeCode,
    L.ItemCode,
    L.ColorCode,
    L.ItemDim1Code,
    L.ItemDim2Code,
    L.ItemDim3Code,
    L.Qty1,
    L.Qty2,
    ISNULL(CD.Price, 0) AS Price,
    ISNULL(CD.CurrencyCode, ISNULL(L.DocCurrencyCode, 'TRY')) AS DocCurrencyCode,
    ISNULL(CD.RelationCurrencyCode, ISNULL(L.DocCurrencyCode, 'TRY')) AS RelationCurrencyCode,
    ISNULL(CD.ExchangeRate, ISNULL(L.PriceExchangeRate, 1)) AS PriceExchangeRate,
    ISNULL(CD.PriceVI, ISNULL(L.Price, 0)) AS DocPrice,
    ISNULL(CD.AmountVI, ISNULL(L.Price, 0) * ISNULL(L.Qty1, 0)) AS DocAmount,
    ISNULL(CD.LDiscount1, 0) AS LineDiscount,
    ISNULL(CD.TDiscount1, 0) AS TotalDiscount,
    ISNULL(CD.TaxBase, 0) AS TaxBase,
    ISNULL(CD.Pct, 0) AS Pct,
    ISNULL(CD.Vat, 0) AS VatAmount,
    ISNULL(CD.VatDeducation, 0) AS VatDeducation,
    ISNULL(CD.NetAmount, 0) AS NetAmount,
    ISNULL(CL.Price, ISNULL(CD.Price, 0)) AS LocalPrice,
    ISNULL(CL.Amount, ISNULL(CD.Amount, 0)) AS LocalAmount,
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
FROM VARNE_V3.dbo.trOrderLine AS L
LEFT JOIN VARNE_V3.dbo.trOrderLineCurrency AS CD WITH (NOLOCK)
    ON CD.OrderLineID = L.OrderLineID
   AND CD.CurrencyCode = ISNULL(NULLIF(LTRIM(RTRIM(L.DocCurrencyCode)), ''), 'TRY')
LEFT JOIN VARNE_V3.dbo.trOrderLineCurrency AS CL WITH (NOLOCK)
    ON CL.OrderLineID = L.OrderLineID
   AND CL.CurrencyCode = 'TRY'
WHERE L.OrderHeaderID = @p1
ORDER BY L.SortOrder ASC
