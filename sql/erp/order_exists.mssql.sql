-- Counts the order headers with the given id (0 or 1).
-- params: $1=@p1
SELECT COUNT(*) FROM trOrderHeader WHERE OrderHeaderID = @p1
