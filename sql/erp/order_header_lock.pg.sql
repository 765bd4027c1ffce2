-- Locks an order header for the rest of the transaction and returns its
-- customer; no row when the order does not exist. Concurrent writers of the
-- same order wait here, before they read its lines.
-- params: $1=@p1
SELECT upper(h.OrderHeaderID::text) AS OrderHeaderID, h.CurrAccCode
FROM dbo.trOrderHeader AS h
WHERE h.OrderHeaderID = $1
FOR UPDATE
