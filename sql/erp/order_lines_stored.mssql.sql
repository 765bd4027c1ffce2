-- The stored lines of an order as an update needs them: id, closed flag and
-- the four variant codes.
-- params: $1=@p1
SELECT CONVERT(varchar(36), OrderLineID), ISNULL(IsClosed, 0), ISNULL(ItemCode,''), ISNULL(ColorCode,''),
       ISNULL(ItemDim1Code,''), ISNULL(ItemDim2Code,'')
FROM VARNE_V3.dbo.trOrderLine
WHERE OrderHeaderID=@p1
