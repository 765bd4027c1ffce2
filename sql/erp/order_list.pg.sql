-- Open wholesale orders of the customers the caller may see, newest first,
-- with each order's total, its packed part (closed lines), both also in US
-- dollars, and the packed percentage.
-- The PIYASA_FILTER placeholder below stands for the market condition spliced in as text: 1=1, 1=0 or UPPER(f2.CustomerAtt01) IN ('IST','ANK').
-- The lines between the "--[search" and "--]search" marks are sent only with a search text;
-- those between "--[close_ready" and "--]close_ready" only for the close-ready list
-- (orders whose packed share has reached 100 percent).
-- params: $1=@p1
-- The header filters, the market test and the search sit inside the
-- per-order totals, so only the lines of the orders listed are summed rather
-- than those of every order ever taken; the inner join to the totals then
-- keeps just those orders. The search folds case and accents itself (lower and unaccent, after
-- the dotted and dotless i are replaced) where the ERP relies on its
-- Latin1_General_CI_AI collation; ESCAPE '' keeps a backslash an ordinary
-- character, as in T-SQL.
SELECT
    upper(h.OrderHeaderID::text) AS OrderHeaderID,
    COALESCE(h.OrderNumber, '') AS OrderNumber,
    to_char(h.OrderDate, 'YYYY-MM-DD') AS OrderDate,
    COALESCE(h.CurrAccCode, '') AS CurrAccCode,
    COALESCE(ca.CurrAccDescription, '') AS CurrAccDescription,
    COALESCE(mt.AttributeDescription, '') AS MusteriTemsilcisi,
    COALESCE(py.AttributeDescription, '') AS Piyasa,
    to_char(h.CreditableConfirmedDate, 'YYYY-MM-DD') AS CreditableConfirmedDate,
    COALESCE(h.DocCurrencyCode, 'TRY') AS DocCurrencyCode,
    COALESCE(l.TotalAmount, 0) AS TotalAmount,
    CASE
        WHEN COALESCE(h.DocCurrencyCode, 'TRY') = 'USD' THEN COALESCE(l.TotalAmount, 0)
        WHEN COALESCE(h.DocCurrencyCode, 'TRY') = 'TRY' AND usd.Rate > 0 THEN COALESCE(l.TotalAmount, 0) / usd.Rate
        WHEN COALESCE(h.DocCurrencyCode, 'TRY') IN ('EUR', 'GBP') AND cur.Rate > 0 AND usd.Rate > 0
            THEN COALESCE(l.TotalAmount, 0) * cur.Rate / usd.Rate
        ELSE 0
    END AS TotalAmountUSD,
    COALESCE(l.PackedAmount, 0) AS PackedAmount,
    CASE
        WHEN COALESCE(h.DocCurrencyCode, 'TRY') = 'USD' THEN COALESCE(l.PackedAmount, 0)
        WHEN COALESCE(h.DocCurrencyCode, 'TRY') = 'TRY' AND usd.Rate > 0 THEN COALESCE(l.PackedTRY, 0) / usd.Rate
        WHEN cur.Rate > 0 AND usd.Rate > 0 THEN COALESCE(l.PackedAmount, 0) * cur.Rate / usd.Rate
        ELSE 0
    END AS PackedUSD,
    CASE
        WHEN COALESCE(l.TotalAmount, 0) > 0 THEN (COALESCE(l.PackedAmount, 0) * 100.0) / NULLIF(l.TotalAmount, 0)
        ELSE 0
    END AS PackedRatePct,
    COALESCE(h.IsCreditableConfirmed, false) AS IsCreditableConfirmed,
    COALESCE(h.Description, '') AS Description,
    usd.Rate AS ExchangeRateUSD
FROM dbo.trOrderHeader h
INNER JOIN (
    SELECT
        l.OrderHeaderID,
        SUM(COALESCE(c.NetAmount, 0)) AS TotalAmount,
        SUM(CASE WHEN c.CurrencyCode = 'TRY' THEN COALESCE(c.NetAmount, 0) ELSE 0 END) AS TotalTRY,
        SUM(CASE WHEN COALESCE(l.IsClosed, false) THEN COALESCE(c.NetAmount, 0) ELSE 0 END) AS PackedAmount,
        SUM(CASE WHEN COALESCE(l.IsClosed, false) AND c.CurrencyCode = 'TRY' THEN COALESCE(c.NetAmount, 0) ELSE 0 END) AS PackedTRY
    FROM dbo.trOrderLine l
    INNER JOIN dbo.trOrderHeader h2 ON h2.OrderHeaderID = l.OrderHeaderID
    LEFT JOIN dbo.trOrderLineCurrency c
        ON c.OrderLineID = l.OrderLineID
       AND c.CurrencyCode = COALESCE(h2.DocCurrencyCode, 'TRY')
    WHERE COALESCE(h2.IsCancelOrder, false) = false
      AND h2.OrderTypeCode = 1
      AND h2.ProcessCode = 'WS'
      AND h2.IsClosed = false
      AND EXISTS (
          SELECT 1
          FROM dbo.CustomerAttributesFilter f2
          WHERE f2.CurrAccCode = h2.CurrAccCode
            AND {{PIYASA_FILTER}}
      )
--[search
      AND (
          lower(unaccent(replace(replace(h2.OrderNumber, 'İ', 'I'), 'ı', 'i'))) LIKE lower(unaccent(replace(replace($1, 'İ', 'I'), 'ı', 'i'))) ESCAPE ''
          OR lower(unaccent(replace(replace(h2.CurrAccCode, 'İ', 'I'), 'ı', 'i'))) LIKE lower(unaccent(replace(replace($1, 'İ', 'I'), 'ı', 'i'))) ESCAPE ''
          OR lower(unaccent(replace(replace(h2.Description, 'İ', 'I'), 'ı', 'i'))) LIKE lower(unaccent(replace(replace($1, 'İ', 'I'), 'ı', 'i'))) ESCAPE ''
          OR EXISTS (
              SELECT 1
              FROM dbo.cdCurrAccDesc ca2
              WHERE ca2.CurrAccCode = h2.CurrAccCode
                AND ca2.LangCode = 'TR'
                AND lower(unaccent(replace(replace(ca2.CurrAccDescription, 'İ', 'I'), 'ı', 'i'))) LIKE lower(unaccent(replace(replace($1, 'İ', 'I'), 'ı', 'i'))) ESCAPE ''
          )
      )
--]search
    GROUP BY l.OrderHeaderID
) l ON l.OrderHeaderID = h.OrderHeaderID
LEFT JOIN dbo.cdCurrAccDesc ca ON ca.CurrAccCode = h.CurrAccCode AND ca.LangCode = 'TR'
LEFT JOIN dbo.CustomerAttributesFilter f ON f.CurrAccCode = h.CurrAccCode
LEFT JOIN dbo.cdCurrAccAttributeDesc mt
    ON mt.CurrAccTypeCode = 3 AND mt.AttributeTypeCode = 2 AND mt.AttributeCode = f.CustomerAtt02 AND mt.LangCode = 'TR'
LEFT JOIN dbo.cdCurrAccAttributeDesc py
    ON py.CurrAccTypeCode = 3 AND py.AttributeTypeCode = 1 AND py.AttributeCode = f.CustomerAtt01 AND py.LangCode = 'TR'
LEFT JOIN LATERAL (
    SELECT Rate
    FROM dbo.AllExchangeRates
    WHERE CurrencyCode = 'USD'
      AND RelationCurrencyCode = 'TRY'
      AND ExchangeTypeCode = 6
      AND Rate > 0
      AND Date <= CURRENT_DATE
    ORDER BY Date DESC
    LIMIT 1
) usd ON true
LEFT JOIN LATERAL (
    SELECT Rate
    FROM dbo.AllExchangeRates
    WHERE CurrencyCode = h.DocCurrencyCode
      AND RelationCurrencyCode = 'TRY'
      AND ExchangeTypeCode = 6
      AND Rate > 0
      AND Date <= CURRENT_DATE
    ORDER BY Date DESC
    LIMIT 1
) cur ON true
WHERE COALESCE(h.IsCancelOrder, false) = false
  AND h.OrderTypeCode = 1
  AND h.ProcessCode = 'WS'
  AND h.IsClosed = false
--[close_ready
  AND COALESCE(l.TotalAmount, 0) > 0
  AND (COALESCE(l.PackedAmount, 0) * 100.0) / NULLIF(l.TotalAmount, 0) >= 100
--]close_ready
ORDER BY h.CreatedDate DESC
