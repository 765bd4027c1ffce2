-- Closes the listed open orders of the caller's markets whose lines are all
-- packed: the packed share of the document-currency amounts has reached 100
-- percent (an order without amounts is never closed). Only headers change.
-- The PIYASA_FILTER placeholder below stands for the market condition spliced in as text: 1=1, 1=0 or UPPER(f2.CustomerAtt01) IN ('IST','ANK').
-- The ORDER_NUMBERS placeholder stands for one parameter per order number: @p2,@p3,...
-- params: $1=@p1 $2=@p2
UPDATE h
SET h.IsClosed = 1,
    h.LastUpdatedDate = GETDATE(),
    h.LastUpdatedUserName = @p1
FROM dbo.trOrderHeader h
WHERE h.IsClosed = 0
  AND h.OrderNumber IN ({{ORDER_NUMBERS}})
  AND EXISTS (
      SELECT 1
      FROM dbo.CustomerAttributesFilter f2
      WHERE f2.CurrAccCode = h.CurrAccCode
        AND {{PIYASA_FILTER}}
  )
  AND EXISTS (
      SELECT 1
      FROM (
          SELECT
              l.OrderHeaderID,
              SUM(ISNULL(c.NetAmount,0)) AS TotalAmount,
              SUM(CASE WHEN ISNULL(l.IsClosed,0) = 1 THEN ISNULL(c.NetAmount,0) ELSE 0 END) AS PackedAmount
          FROM dbo.trOrderLine l
          INNER JOIN dbo.trOrderHeader h2 ON h2.OrderHeaderID = l.OrderHeaderID
          LEFT JOIN dbo.trOrderLineCurrency c
              ON c.OrderLineID = l.OrderLineID
             AND c.CurrencyCode = ISNULL(h2.DocCurrencyCode,'TRY')
          GROUP BY l.OrderHeaderID
      ) t
      WHERE t.OrderHeaderID = h.OrderHeaderID
        AND ISNULL(t.TotalAmount,0) > 0
        AND (ISNULL(t.PackedAmount,0) * 100.0) / NULLIF(t.TotalAmount,0) >= 100
  )
