-- Deletes an open line of the given order (a closed line stays).
-- params: $1=@p1 $2=@p2
DELETE FROM dbo.trOrderLine WHERE OrderHeaderID = $1 AND OrderLineID = $2 AND COALESCE(IsClosed, false) = false
