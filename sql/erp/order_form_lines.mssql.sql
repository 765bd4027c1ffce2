-- The lines of the printed order form with their product groups, in line order.
-- params: $1=@p1
SELECT
    CAST(L.OrderLineID AS varchar(36)),
    L.ItemCode,
    L.ColorCode,
    L.ItemDim1Code,
    L.ItemDim2Code,
    L.Qty1,
    L.Price,
    L.DocCurrencyCode,
    L.DeliveryDate,
    L.LineDescription,
    P.ProductAtt01Desc,
    P.ProductAtt02Desc,
    L.IsClosed,
    L.WithHoldingTaxTypeCode,
    L.DOVCode,
    L.PlannedDateOfLading,
    L.CostCenterCode,
    L.VatCode,
    L.VatRate
FROM VARNE_V3.dbo.trOrderLine AS L
LEFT JOIN ProductFilterWithDescription('TR') AS P
    ON LTRIM(RTRIM(P.ProductCode)) = LTRIM(RTRIM(L.ItemCode))
WHERE L.OrderHeaderID = @p1
ORDER BY L.SortOrder, L.OrderLineID
