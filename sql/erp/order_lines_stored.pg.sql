-- The stored lines of an order as an update needs them: id, closed flag and
-- the four variant codes.
-- params: $1=@p1
SELECT upper(OrderLineID::text), COALESCE(IsClosed, false), COALESCE(ItemCode, ''), COALESCE(ColorCode, ''),
       COALESCE(ItemDim1Code, ''), COALESCE(ItemDim2Code, '')
FROM dbo.trOrderLine
WHERE OrderHeaderID = $1
