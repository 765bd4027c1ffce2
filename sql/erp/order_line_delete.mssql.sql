-- Deletes an open line of the given order (a closed line stays).
-- params: $1=@p1 $2=@p2
DELETE FROM VARNE_V3.dbo.trOrderLine WHERE OrderHeaderID=@p1 AND OrderLineID=@p2 AND ISNULL(IsClosed,0)=0
