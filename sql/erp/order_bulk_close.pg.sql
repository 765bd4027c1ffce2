-- Closes the listed open orders of the caller's markets whose lines are all
-- packed: the packed share of the document-currency amounts has reached 100
-- percent (an order without amounts is never closed). Only headers change.
-- The PIYASA_FILTER placeholder below stands for the market condition spliced in as text: 1=1, 1=0 or UPPER(f2.CustomerAtt01) IN ('IST','ANK').
-- The ORDER_NUMBERS placeholder stands for one parameter per order number: $2,$3,...
-- params: $1=@p1 $2=@p2
-- Order numbers compare ignoring case, as under the ERP's case-insensitive
-- collation. The totals are computed for the listed order only.
UPDATE dbo.trOrderHeader AS h
SET IsClosed = true,
    LastUpdatedDate = LOCALTIMESTAMP,
    LastUpdatedUserName = $1
WHERE h.IsClosed = false
  AND upper(h.OrderNumber) IN ({{ORDER_NUMBERS}})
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
              SUM(COALESCE(c.NetAmount, 0)) AS TotalAmount,
              SUM(CASE WHEN COALESCE(l.IsClosed, false) THEN COALESCE(c.NetAmount, 0) ELSE 0 END) AS PackedAmount
          FROM dbo.trOrderLine l
          INNER JOIN dbo.trOrderHeader h2 ON h2.OrderHeaderID = l.OrderHeaderID
          LEFT JOIN dbo.trOrderLineCurrency c
              ON c.OrderLineID = l.OrderLineID
             AND c.CurrencyCode = COALESCE(h2.DocCurrencyCode, 'TRY')
          WHERE l.OrderHeaderID = h.OrderHeaderID
      ) t
      WHERE COALESCE(t.TotalAmount, 0) > 0
        AND (COALESCE(t.PackedAmount, 0) * 100.0) / NULLIF(t.TotalAmount, 0) >= 100
  )
