-- Deletes the currency rows of an open line, only when the line belongs to
-- the given order.
-- params: $1=@p1 $2=@p2
DELETE FROM dbo.trOrderLineCurrency
WHERE OrderLineID = $1
  AND EXISTS (
    SELECT 1 FROM dbo.trOrderLine AS L
    WHERE L.OrderLineID = $1 AND L.OrderHeaderID = $2 AND COALESCE(L.IsClosed, false) = false
  )
