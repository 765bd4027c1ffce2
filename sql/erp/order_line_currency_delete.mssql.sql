-- Deletes the currency rows of an open line, only when the line belongs to
-- the given order.
-- params: $1=@p1 $2=@p2
DELETE FROM VARNE_V3.dbo.trOrderLineCurrency
WHERE OrderLineID=@p1
  AND EXISTS (
    SELECT 1 FROM VARNE_V3.dbo.trOrderLine AS L
    WHERE L.OrderLineID=@p1 AND L.OrderHeaderID=@p2 AND ISNULL(L.IsClosed,0)=0
  )
