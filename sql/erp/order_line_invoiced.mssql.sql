-- Whether an invoice line refers to the order line: 1 or 0.
-- params: $1=@p1
SELECT CASE WHEN EXISTS (
    SELECT 1 FROM VARNE_V3.dbo.trInvoiceLine WITH (NOLOCK) WHERE OrderLineID=@p1
) THEN 1 ELSE 0 END
