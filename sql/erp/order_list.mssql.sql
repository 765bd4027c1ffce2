-- Open wholesale orders of the customers the caller may see, newest first,
-- with each order's total, its packed part (closed lines), both also in US
-- dollars, and the packed percentage.
-- The PIYASA_FILTER placeholder below stands for the market condition spliced in as text: 1=1, 1=0 or UPPER(f2.CustomerAtt01) IN ('IST','ANK').
-- The lines between the "--[search" and "--]search" marks are sent only with a search text;
-- those between "--[close_ready" and "--]close_ready" only for the close-ready list
-- (orders whose packed share has reached 100 percent).
-- A page of the list (GET /api/orders/list with limit) keeps the "--[page"
-- lines (@p1 rows at most; named first, so that it keeps its number
-- whatever else is left out) and, when it continues after a cursor, the
-- "--[after" lines (@p3 the last row's SortCreated, NULL for a row without
-- a creation date; @p4 its OrderHeaderID). The order is total in both
-- forms: CreatedDate newest first, NULL last as SQL Server
-- sorts it, then OrderHeaderID ascending; the cursor's test follows
-- the same order.
-- params: $1=@p1 $2=@p2 $3=@p3 $4=@p4
SELECT
--[page
    TOP (@p1)
--]page
    CAST(h.OrderHeaderID AS NVARCHAR(50)) AS OrderHeaderID,
    ISNULL(h.OrderNumber, '') AS OrderNumber,
    CONVERT(varchar, h.OrderDate, 23) AS OrderDate,
    ISNULL(h.CurrAccCode, '') AS CurrAccCode,
    ISNULL(ca.CurrAccDescription, '') AS CurrAccDescription,
    ISNULL(mt.AttributeDescription, '') AS MusteriTemsilcisi,
    ISNULL(py.AttributeDescription, '') AS Piyasa,
    CONVERT(varchar, h.CreditableConfirmedDate,23) AS CreditableConfirmedDate,
    ISNULL(h.DocCurrencyCode,'TRY') AS DocCurrencyCode,
    ISNULL(l.TotalAmount,0) AS TotalAmount,
    CASE
        WHEN ISNULL(h.DocCurrencyCode,'TRY') = 'USD' THEN ISNULL(l.TotalAmount,0)
        WHEN ISNULL(h.DocCurrencyCode,'TRY') = 'TRY' AND usd.Rate > 0 THEN ISNULL(l.TotalAmount,0) / usd.Rate
        WHEN ISNULL(h.DocCurrencyCode,'TRY') IN ('EUR','GBP') AND cur.Rate > 0 AND usd.Rate > 0
            THEN ISNULL(l.TotalAmount,0) * cur.Rate / usd.Rate
        ELSE 0
    END AS TotalAmountUSD,
    ISNULL(l.PackedAmount,0) AS PackedAmount,
    CASE
        WHEN ISNULL(h.DocCurrencyCode,'TRY') = 'USD' THEN ISNULL(l.PackedAmount,0)
        WHEN ISNULL(h.DocCurrencyCode,'TRY') = 'TRY' AND usd.Rate > 0 THEN ISNULL(l.PackedTRY,0) / usd.Rate
        WHEN cur.Rate > 0 AND usd.Rate > 0 THEN ISNULL(l.PackedAmount,0) * cur.Rate / usd.Rate
        ELSE 0
    END AS PackedUSD,
    CASE
        WHEN ISNULL(l.TotalAmount,0) > 0 THEN (ISNULL(l.PackedAmount,0) * 100.0) / NULLIF(l.TotalAmount,0)
        ELSE 0
    END AS PackedRatePct,
    ISNULL(h.IsCreditableConfirmed,0) AS IsCreditableConfirmed,
    ISNULL(h.Description,'') AS Description,
    usd.Rate AS ExchangeRateUSD,
    CONVERT(varchar(27), h.CreatedDate, 126) AS SortCreated
FROM dbo.trOrderHeader h
INNER JOIN (
    SELECT
        l.OrderHeaderID,
        SUM(ISNULL(c.NetAmount,0)) AS TotalAmount,
        SUM(CASE WHEN c.CurrencyCode = 'TRY' THEN ISNULL(c.NetAmount,0) ELSE 0 END) AS TotalTRY,
        SUM(CASE WHEN ISNULL(l.IsClosed,0) = 1 THEN ISNULL(c.NetAmount,0) ELSE 0 END) AS PackedAmount,
        SUM(CASE WHEN ISNULL(l.IsClosed,0) = 1 AND c.CurrencyCode = 'TRY' THEN ISNULL(c.NetAmount,0) ELSE 0 END) AS PackedTRY
    FROM dbo.trOrderLine l
    INNER JOIN dbo.trOrderHeader h2 ON h2.OrderHeaderID = l.OrderHeaderID
    LEFT JOIN dbo.trOrderLineCurrency c
        ON c.OrderLineID = l.OrderLineID
       AND c.CurrencyCode = ISNULL(h2.DocCurrencyCode,'TRY')
    GROUP BY l.OrderHeaderID
) l ON l.OrderHeaderID = h.OrderHeaderID
LEFT JOIN dbo.cdCurrAccDesc ca ON ca.CurrAccCode = h.CurrAccCode AND ca.LangCode = 'TR'
LEFT JOIN dbo.CustomerAttributesFilter f ON f.CurrAccCode = h.CurrAccCode
LEFT JOIN dbo.cdCurrAccAttributeDesc mt
    ON mt.CurrAccTypeCode = 3 AND mt.AttributeTypeCode = 2 AND mt.AttributeCode = f.CustomerAtt02 AND mt.LangCode = 'TR'
LEFT JOIN dbo.cdCurrAccAttributeDesc py
    ON py.CurrAccTypeCode = 3 AND py.AttributeTypeCode = 1 AND py.AttributeCode = f.CustomerAtt01 AND py.LangCode = 'TR'
OUTER APPLY (
    SELECT TOP 1 Rate
    FROM dbo.AllExchangeRates
    WHERE CurrencyCode = 'USD'
      AND RelationCurrencyCode = 'TRY'
      AND ExchangeTypeCode = 6
      AND Rate > 0
      AND Date <= CAST(GETDATE() AS date)
    ORDER BY Date DESC
) usd
OUTER APPLY (
    SELECT TOP 1 Rate
    FROM dbo.AllExchangeRates
    WHERE CurrencyCode = h.DocCurrencyCode
      AND RelationCurrencyCode = 'TRY'
      AND ExchangeTypeCode = 6
      AND Rate > 0
      AND Date <= CAST(GETDATE() AS date)
    ORDER BY Date DESC
) cur
WHERE ISNULL(h.IsCancelOrder,0) = 0
  AND h.OrderTypeCode = 1
  AND h.ProcessCode = 'WS'
  AND h.IsClosed = 0
--[close_ready
  AND ISNULL(l.TotalAmount,0) > 0
  AND (ISNULL(l.PackedAmount,0) * 100.0) / NULLIF(l.TotalAmount,0) >= 100
--]close_ready
  AND EXISTS (
      SELECT 1
      FROM dbo.CustomerAttributesFilter f2
      WHERE f2.CurrAccCode = h.CurrAccCode
        AND {{PIYASA_FILTER}}
  )
--[search
  AND EXISTS (
      SELECT 1
      FROM dbo.trOrderHeader h2
      LEFT JOIN dbo.cdCurrAccDesc ca2 ON ca2.CurrAccCode = h2.CurrAccCode AND ca2.LangCode = 'TR'
      WHERE h2.OrderHeaderID = h.OrderHeaderID
        AND (
            LOWER(REPLACE(REPLACE(h2.OrderNumber,'İ','I'),'ı','i')) COLLATE Latin1_General_CI_AI LIKE LOWER(@p2)
            OR LOWER(REPLACE(REPLACE(h2.CurrAccCode,'İ','I'),'ı','i')) COLLATE Latin1_General_CI_AI LIKE LOWER(@p2)
            OR LOWER(REPLACE(REPLACE(ca2.CurrAccDescription,'İ','I'),'ı','i')) COLLATE Latin1_General_CI_AI LIKE LOWER(@p2)
            OR LOWER(REPLACE(REPLACE(h2.Description,'İ','I'),'ı','i')) COLLATE Latin1_General_CI_AI LIKE LOWER(@p2)
        )
  )
--]search
--[after
  AND (
      (@p3 IS NOT NULL AND (
          h.CreatedDate < @p3
          OR (h.CreatedDate = @p3 AND h.OrderHeaderID > @p4)
          OR h.CreatedDate IS NULL))
      OR (@p3 IS NULL AND h.CreatedDate IS NULL AND h.OrderHeaderID > @p4)
  )
--]after
ORDER BY h.CreatedDate DESC, h.OrderHeaderID
