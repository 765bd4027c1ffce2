-- The lines of the printed order form with their product groups, in line order.
-- params: $1=@p1
-- VARNE_V3.dbo.x is named dbo.x here. Item codes match the product view
-- ignoring case, as under the ERP's case-insensitive collation; lines without
-- SortOrder come first, as in SQL Server's ascending order.
SELECT
    upper(L.OrderLineID::text),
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
FROM dbo.trOrderLine AS L
LEFT JOIN ProductFilterWithDescription('TR') AS P
    ON upper(btrim(P.ProductCode)) = upper(btrim(L.ItemCode))
WHERE L.OrderHeaderID = $1
ORDER BY L.SortOrder ASC NULLS FIRST, L.OrderLineID
