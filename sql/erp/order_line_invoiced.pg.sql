-- Whether an invoice line refers to the order line: 1 or 0.
-- params: $1=@p1
SELECT CASE WHEN EXISTS (
    SELECT 1 FROM dbo.trInvoiceLine WHERE OrderLineID = $1
) THEN 1 ELSE 0 END
