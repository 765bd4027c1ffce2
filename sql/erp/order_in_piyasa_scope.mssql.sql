-- Counts the order headers with the given id whose customer is in the
-- caller's markets (0 or 1).
-- The PIYASA_FILTER placeholder below stands for the market condition spliced in as text: 1=1, 1=0 or f.CustomerAtt01 IN ('IST','ANK').
-- params: $1=@p1
SELECT COUNT(*)
FROM VARNE_V3.dbo.trOrderHeader AS h
LEFT JOIN VARNE_V3.dbo.CustomerAttributesFilter AS f ON h.CurrAccCode = f.CurrAccCode
WHERE h.OrderHeaderID = @p1
  AND {{PIYASA_FILTER}}
