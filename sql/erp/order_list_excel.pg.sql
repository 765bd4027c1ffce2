-- The open wholesale orders for the spreadsheet export, newest first, with
-- their totals and packed parts in the document currency and in US dollars.
-- The PIYASA_FILTER placeholder below stands for the market condition spliced in as text: 1=1, 1=0 or UPPER(f.CustomerAtt01) IN ('IST','ANK').
-- The lines between "--[name" and "--]name" marks are sent only when the
-- request carries that value (search, account, date); the parameters are
-- then numbered from @p1 in the order they remain. The search matches as
-- the order list's does (case, accents and the Turkish i folded alike), in
-- the list's four texts and the representative's and market's names.
-- params: $1=@p1 $2=@p2 $3=@p3
-- The header filters are repeated inside the per-order totals, so only the
-- lines of open orders are summed. The account code compares ignoring case,
-- as under the ERP's case-insensitive collation. The search folds case and
-- accents itself (lower and unaccent, after the dotted and dotless i are
-- replaced), as the order list's twin does, where the ERP relies on its
-- Latin1_General_CI_AI collation; ESCAPE '' keeps a backslash an ordinary
-- character in the search, as in T-SQL.
SELECT
    upper(h.OrderHeaderID::text) AS OrderHeaderID,
    COALESCE(h.OrderNumber, '') AS OrderNumber,
    to_char(h.OrderDate, 'YYYY-MM-DD') AS OrderDate,
    COALESCE(h.CurrAccCode, '') AS CurrAccCode,
    COALESCE(ca.CurrAccDescription, '') AS CurrAccDescription,
    COALESCE(mt.AttributeDescription, '') AS MusteriTemsilcisi,
    COALESCE(py.AttributeDescription, '') AS Piyasa,
    COALESCE(h.DocCurrencyCode, 'TRY') AS DocCurrencyCode,
    COALESCE(t.TotalAmount, 0) AS TotalAmount,
    CASE
        WHEN h.DocCurrencyCode = 'USD' THEN COALESCE(t.TotalAmount, 0)
        WHEN h.DocCurrencyCode = 'TRY' AND usd.Rate > 0 THEN COALESCE(t.TotalTRY, 0) / usd.Rate
        WHEN h.DocCurrencyCode IN ('EUR', 'GBP') AND cur.Rate > 0 AND usd.Rate > 0
            THEN COALESCE(t.TotalAmount, 0) * cur.Rate / usd.Rate
        ELSE 0
    END AS TotalAmountUSD,
    COALESCE(t.PackedAmount, 0) AS PackedAmount,
    CASE
        WHEN h.DocCurrencyCode = 'USD' THEN COALESCE(t.PackedAmount, 0)
        WHEN h.DocCurrencyCode = 'TRY' AND usd.Rate > 0 THEN COALESCE(t.PackedTRY, 0) / usd.Rate
        WHEN cur.Rate > 0 AND usd.Rate > 0 THEN COALESCE(t.PackedAmount, 0) * cur.Rate / usd.Rate
        ELSE 0
    END AS PackedUSD,
    CASE
        WHEN COALESCE(t.TotalAmount, 0) > 0 THEN COALESCE(t.PackedAmount, 0) * 100.0 / t.TotalAmount
        ELSE 0
    END AS PackedRatePct,
    COALESCE(h.Description, '') AS Description,
    usd.Rate AS ExchangeRateUSD
FROM dbo.trOrderHeader h
LEFT JOIN (
    SELECT
        l.OrderHeaderID,
        SUM(CASE WHEN c.CurrencyCode = h.DocCurrencyCode THEN c.NetAmount ELSE 0 END) AS TotalAmount,
        SUM(CASE WHEN c.CurrencyCode = 'TRY' THEN c.NetAmount ELSE 0 END) AS TotalTRY,
        SUM(CASE WHEN COALESCE(l.IsClosed, false) AND c.CurrencyCode = h.DocCurrencyCode THEN c.NetAmount ELSE 0 END) AS PackedAmount,
        SUM(CASE WHEN COALESCE(l.IsClosed, false) AND c.CurrencyCode = 'TRY' THEN c.NetAmount ELSE 0 END) AS PackedTRY
    FROM dbo.trOrderLineCurrency c
    INNER JOIN dbo.trOrderLine l ON l.OrderLineID = c.OrderLineID
    INNER JOIN dbo.trOrderHeader h ON h.OrderHeaderID = l.OrderHeaderID
    WHERE COALESCE(h.IsCancelOrder, false) = false
      AND h.OrderTypeCode = 1
      AND h.ProcessCode = 'WS'
      AND h.IsClosed = false
    GROUP BY l.OrderHeaderID
) t ON t.OrderHeaderID = h.OrderHeaderID
LEFT JOIN dbo.cdCurrAccDesc ca ON ca.CurrAccCode = h.CurrAccCode AND ca.LangCode = 'TR'
LEFT JOIN dbo.CustomerAttributesFilter f ON f.CurrAccCode = h.CurrAccCode
LEFT JOIN dbo.cdCurrAccAttributeDesc mt
    ON mt.CurrAccTypeCode = 3 AND mt.AttributeTypeCode = 2 AND mt.AttributeCode = f.CustomerAtt02 AND mt.LangCode = 'TR'
LEFT JOIN dbo.cdCurrAccAttributeDesc py
    ON py.CurrAccTypeCode = 3 AND py.AttributeTypeCode = 1 AND py.AttributeCode = f.CustomerAtt01 AND py.LangCode = 'TR'
LEFT JOIN LATERAL (
    SELECT Rate
    FROM dbo.AllExchangeRates
    WHERE CurrencyCode = 'USD' AND RelationCurrencyCode = 'TRY' AND ExchangeTypeCode = 6 AND Rate > 0
      AND Date <= CURRENT_DATE
    ORDER BY Date DESC
    LIMIT 1
) usd ON true
LEFT JOIN LATERAL (
    SELECT Rate
    FROM dbo.AllExchangeRates
    WHERE CurrencyCode = h.DocCurrencyCode AND RelationCurrencyCode = 'TRY' AND ExchangeTypeCode = 6 AND Rate > 0
      AND Date <= CURRENT_DATE
    ORDER BY Date DESC
    LIMIT 1
) cur ON true
WHERE COALESCE(h.IsCancelOrder, false) = false
  AND h.OrderTypeCode = 1
  AND h.ProcessCode = 'WS'
  AND h.IsClosed = false
  AND {{PIYASA_FILTER}}
--[search
  AND (
      lower(unaccent(replace(replace(h.OrderNumber, 'İ', 'I'), 'ı', 'i'))) LIKE lower(unaccent(replace(replace($1, 'İ', 'I'), 'ı', 'i'))) ESCAPE ''
      OR lower(unaccent(replace(replace(h.CurrAccCode, 'İ', 'I'), 'ı', 'i'))) LIKE lower(unaccent(replace(replace($1, 'İ', 'I'), 'ı', 'i'))) ESCAPE ''
      OR lower(unaccent(replace(replace(ca.CurrAccDescription, 'İ', 'I'), 'ı', 'i'))) LIKE lower(unaccent(replace(replace($1, 'İ', 'I'), 'ı', 'i'))) ESCAPE ''
      OR lower(unaccent(replace(replace(h.Description, 'İ', 'I'), 'ı', 'i'))) LIKE lower(unaccent(replace(replace($1, 'İ', 'I'), 'ı', 'i'))) ESCAPE ''
      OR lower(unaccent(replace(replace(mt.AttributeDescription, 'İ', 'I'), 'ı', 'i'))) LIKE lower(unaccent(replace(replace($1, 'İ', 'I'), 'ı', 'i'))) ESCAPE ''
      OR lower(unaccent(replace(replace(py.AttributeDescription, 'İ', 'I'), 'ı', 'i'))) LIKE lower(unaccent(replace(replace($1, 'İ', 'I'), 'ı', 'i'))) ESCAPE ''
  )
--]search
--[account
  AND upper(h.CurrAccCode) = upper($2)
--]account
--[date
  AND to_char(h.OrderDate, 'YYYY-MM-DD') = $3
--]date
ORDER BY h.CreatedDate DESC
