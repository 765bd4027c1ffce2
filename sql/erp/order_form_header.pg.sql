-- The header of the printed order form: order data, customer name and the
-- customer's representative, by order id.
-- params: $1=@p1
-- VARNE_V3.dbo.x is named dbo.x here; WITH (NOLOCK) has no counterpart.
-- Ids compare as uuid, so their letter case does not matter. LIMIT 1: the
-- description join has no language condition and the first row is used.
SELECT
    upper(h.OrderHeaderID::text),
    h.OrderNumber,
    h.CurrAccCode,
    d.CurrAccDescription,
    h.DocCurrencyCode,
    h.OrderDate,
    h.Description,
    h.InternalDescription,
    h.OfficeCode,
    h.CreatedUserName,
    COALESCE((SELECT a.AttributeDescription
              FROM dbo.cdCurrAccAttributeDesc a
              WHERE a.CurrAccTypeCode = 3
                AND a.AttributeTypeCode = 2
                AND a.AttributeCode = f.CustomerAtt02
                AND a.LangCode = 'TR'
              LIMIT 1), '') AS CustomerRep
FROM dbo.trOrderHeader AS h
LEFT JOIN dbo.cdCurrAccDesc AS d ON h.CurrAccCode = d.CurrAccCode
LEFT JOIN dbo.CustomerAttributesFilter AS f ON h.CurrAccCode = f.CurrAccCode
WHERE h.OrderHeaderID = $1
LIMIT 1
