-- Locks an order header for the rest of the transaction and returns its
-- customer; no row when the order does not exist. Concurrent writers of the
-- same order wait here, before they read its lines.
-- params: $1=@p1
SELECT CAST(h.OrderHeaderID AS varchar(36)) AS OrderHeaderID, h.CurrAccCode
FROM VARNE_V3.dbo.trOrderHeader AS h WITH (UPDLOCK, ROWLOCK)
WHERE h.OrderHeaderID = @p1
