-- The header of the printed order form: order data, customer name and the
-- customer's representative, by order id.
-- params: $1=@p1
SELECT
    CAST(h.OrderHeaderID AS varchar(36)),
    h.OrderNumber,
    h.CurrAccCode,
    d.CurrAccDescription,
    h.DocCurrencyCode,
    h.OrderDate,
    h.Description,
    h.InternalDescription,
    h.OfficeCode,
    h.CreatedUserName,
    ISNULL((SELECT TOP 1 a.AttributeDescription
            FROM VARNE_V3.dbo.cdCurrAccAttributeDesc a WITH (NOLOCK)
            WHERE a.CurrAccTypeCode = 3
              AND a.AttributeTypeCode = 2
              AND a.AttributeCode = f.CustomerAtt02
              AND a.LangCode = 'TR'), '') AS CustomerRep
FROM VARNE_V3.dbo.trOrderHeader AS h
LEFT JOIN VARNE_V3.dbo.cdCurrAccDesc AS d ON h.CurrAccCode = d.CurrAccCode
LEFT JOIN VARNE_V3.dbo.CustomerAttributesFilter AS f ON h.CurrAccCode = f.CurrAccCode
WHERE h.OrderHeaderID = @p1
