-- The open wholesale orders for the spreadsheet export, newest first, with
-- their totals and packed parts in the document currency and in US dollars.
-- The PIYASA_FILTER placeholder below stands for the market condition spliced in as text: 1=1, 1=0 or UPPER(f.CustomerAtt01) IN ('IST','ANK').
-- The lines between "--[name" and "--]name" marks are sent only when the
-- request carries that value (search, account, date); the parameters are
-- then numbered from @p1 in the order they remain. The search matches as
-- the order list's does (case, accents and the Turkish i folded alike), in
-- the list's four texts and the representative's and market's names.
-- params: $1=@p1 $2=@p2 $3=@p3
SELECT
    CAST(h.OrderHeaderID AS NVARCHAR(50)) AS OrderHeaderID,
    ISNULL(h.OrderNumber,'') AS OrderNumber,
    CONVERT(varchar,h.OrderDate,23) AS OrderDate,
    ISNULL(h.CurrAccCode,'') AS CurrAccCode,
    ISNULL(ca.CurrAccDescription,'') AS CurrAccDescription,
    ISNULL(mt.AttributeDescription,'') AS MusteriTemsilcisi,
    ISNULL(py.AttributeDescription,'') AS Piyasa,
    ISNULL(h.DocCurrencyCode,'TRY') AS DocCurrencyCode,
    ISNULL(t.TotalAmount,0) AS TotalAmount,
    CASE
        WHEN h.DocCurrencyCode = 'USD' THEN ISNULL(t.TotalAmount,0)
        WHEN h.DocCurrencyCode = 'TRY' AND usd.Rate > 0 THEN ISNULL(t.TotalTRY,0) / usd.Rate
        WHEN h.DocCurrencyCode IN ('EUR','GBP') AND cur.Rate > 0 AND usd.Rate > 0
            THEN ISNULL(t.TotalAmount,0) * cur.Rate / usd.Rate
        ELSE 0
    END AS TotalAmountUSD,
    ISNULL(t.PackedAmount,0) AS PackedAmount,
    CASE
        WHEN h.DocCurrencyCode = 'USD' THEN ISNULL(t.PackedAmount,0)
        WHEN h.DocCurrencyCode = 'TRY' AND usd.Rate > 0 THEN ISNULL(t.PackedTRY,0) / usd.Rate
        WHEN cur.Rate > 0 AND usd.Rate > 0 THEN ISNULL(t.PackedAmount,0) * cur.Rate / usd.Rate
        ELSE 0
    END AS PackedUSD,
    CASE
        WHEN ISNULL(t.TotalAmount,0) > 0 THEN ISNULL(t.PackedAmount,0) * 100.0 / t.TotalAmount
        ELSE 0
    END AS PackedRatePct,
    ISNULL(h.Description,'') AS Description,
    usd.Rate AS ExchangeRateUSD
FROM dbo.trOrderHeader h
LEFT JOIN (
    SELECT
        l.OrderHeaderID,
        SUM(CASE WHEN c.CurrencyCode = h.DocCurrencyCode THEN c.NetAmount ELSE 0 END) AS TotalAmount,
        SUM(CASE WHEN c.CurrencyCode = 'TRY' THEN c.NetAmount ELSE 0 END) AS TotalTRY,
        SUM(CASE WHEN ISNULL(l.IsClosed,0) = 1 AND c.CurrencyCode = h.DocCurrencyCode THEN c.NetAmount ELSE 0 END) AS PackedAmount,
        SUM(CASE WHEN ISNULL(l.IsClosed,0) = 1 AND c.CurrencyCode = 'TRY' THEN c.NetAmount ELSE 0 END) AS PackedTRY
    FROM dbo.trOrderLineCurrency c
    INNER JOIN dbo.trOrderLine l ON l.OrderLineID = c.OrderLineID
    INNER JOIN dbo.trOrderHeader h ON h.OrderHeaderID = l.OrderHeaderID
    GROUP BY l.OrderHeaderID
) t ON t.OrderHeaderID = h.OrderHeaderID
LEFT JOIN dbo.cdCurrAccDesc ca ON ca.CurrAccCode = h.CurrAccCode AND ca.LangCode = 'TR'
LEFT JOIN dbo.CustomerAttributesFilter f ON f.CurrAccCode = h.CurrAccCode
LEFT JOIN dbo.cdCurrAccAttributeDesc mt
    ON mt.CurrAccTypeCode = 3 AND mt.AttributeTypeCode = 2 AND mt.AttributeCode = f.CustomerAtt02 AND mt.LangCode = 'TR'
LEFT JOIN dbo.cdCurrAccAttributeDesc py
    ON py.CurrAccTypeCode = 3 AND py.AttributeTypeCode = 1 AND py.AttributeCode = f.CustomerAtt01 AND py.LangCode = 'TR'
OUTER APPLY (
    SELECT TOP 1 Rate
    FROM dbo.AllExchangeRates
    WHERE CurrencyCode = 'USD' AND RelationCurrencyCode = 'TRY' AND ExchangeTypeCode = 6 AND Rate > 0
      AND Date<=CAST(GETDATE() AS date)
    ORDER BY Date DESC
) usd
OUTER APPLY (
    SELECT TOP 1 Rate
    FROM dbo.AllExchangeRates
    WHERE CurrencyCode = h.DocCurrencyCode AND RelationCurrencyCode = 'TRY' AND ExchangeTypeCode = 6 AND Rate > 0
      AND Date<=CAST(GETDATE() AS date)
    ORDER BY Date DESC
) cur
WHERE ISNULL(h.IsCancelOrder,0)=0
  AND h.OrderTypeCode = 1
  AND h.ProcessCode = 'WS'
  AND h.IsClosed = 0
  AND {{PIYASA_FILTER}}
--[search
  AND (
      LOWER(REPLACE(REPLACE(h.OrderNumber,'İ','I'),'ı','i')) COLLATE Latin1_General_CI_AI LIKE LOWER(@p1)
      OR LOWER(REPLACE(REPLACE(h.CurrAccCode,'İ','I'),'ı','i')) COLLATE Latin1_General_CI_AI LIKE LOWER(@p1)
      OR LOWER(REPLACE(REPLACE(ca.CurrAccDescription,'İ','I'),'ı','i')) COLLATE Latin1_General_CI_AI LIKE LOWER(@p1)
      OR LOWER(REPLACE(REPLACE(h.Description,'İ','I'),'ı','i')) COLLATE Latin1_General_CI_AI LIKE LOWER(@p1)
      OR LOWER(REPLACE(REPLACE(mt.AttributeDescription,'İ','I'),'ı','i')) COLLATE Latin1_General_CI_AI LIKE LOWER(@p1)
      OR LOWER(REPLACE(REPLACE(py.AttributeDescription,'İ','I'),'ı','i')) COLLATE Latin1_General_CI_AI LIKE LOWER(@p1)
  )
--]search
--[account
  AND h.CurrAccCode = @p2
--]account
--[date
  AND CONVERT(varchar,h.OrderDate,23) = @p3
--]date
ORDER BY h.CreatedDate DESC
