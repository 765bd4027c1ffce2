-- Open wholesale orders of the customers the caller may see, newest first,
-- with each order's total, its packed part (closed lines), both also in US
-- dollars, and the packed percentage.
-- The PIYASA_FILTER placeholder below stands for the market condition spliced in as text: 1=1, 1=0 or UPPER(f2.CustomerAtt01) IN ('IST','ANK').
-- The lines between the "--[search" and "--]search" marks are sent only with a search text;
-- those between "--[close_ready" and "--]close_ready" only for the close-ready list
-- (orders whose packed share has reached 100 percent).
-- A page of the list (GET /api/orders/list with limit) keeps the "--[page"
-- lines (@p1 rows at most) and, when it continues after a cursor, the
-- "--[after" lines (@p3 the last row's SortCreated, NULL for a row without
-- a creation date; @p4 its OrderHeaderID). The order is total in both
-- forms: CreatedDate newest first, NULL first as PostgreSQL
-- sorts it, then OrderHeaderID ascending; the cursor's test follows
-- the same order.
-- params: $1=@p1 $2=@p2 $3=@p3 $4=@p4
-- The header filters, the market test and the search sit inside the
-- per-order totals, so only the lines of the orders listed are summed rather
-- than those of every order ever taken; the inner join to the totals then
-- keeps just those orders. The search folds case and accents itself (lower and unaccent, after
-- the dotted and dotless i are replaced) where the ERP relies on its
-- Latin1_General_CI_AI collation; ESCAPE '' keeps a backslash an ordinary
-- character, as in T-SQL. The headers are chosen first (h2) and only their
-- lines summed; a page takes its rows there, among the headers that have a
-- line (as the inner join to the totals requires), so that a first page
-- reads some fifty orders' lines, not every open order's. An order without
-- a creation date keeps its place first, where PostgreSQL's descending order
-- has always put it (SQL Server puts it last): the answer without paging is
-- unchanged, and the creation-date index can still serve the page's order.
-- The customers' attribute view is an aggregate: joined, it is grouped for
-- every customer (some 8,000) before the first row is found, which is cheap
-- beside the whole list but most of a page's cost. So the representative and
-- the market of a row are read from the attribute table itself (its key
-- holds one attribute of each type per customer, which is what the view's
-- columns are), and a page's market test reads the view per order ("OFFSET
-- 0" keeps PostgreSQL from flattening the subquery, so the customer's code
-- reaches the view's index), which lets the creation-date index deliver the
-- headers in order and stop after a page.
--[page
-- Names the page size first, so that it is $1 whatever else is left out;
-- the LIMIT below names it itself, since a limit read from a CTE is one the
-- planner cannot see, and it then plans for a tenth of the list.
WITH page_size (n) AS (SELECT $1::bigint)
--]page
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
    usd.Rate AS ExchangeRateUSD,
    to_char(h.CreatedDate, 'YYYY-MM-DD"T"HH24:MI:SS.US') AS SortCreated
FROM dbo.trOrderHeader h
INNER JOIN (
    SELECT
        l.OrderHeaderID,
        SUM(COALESCE(c.NetAmount, 0)) AS TotalAmount,
        SUM(CASE WHEN c.CurrencyCode = 'TRY' THEN COALESCE(c.NetAmount, 0) ELSE 0 END) AS TotalTRY,
        SUM(CASE WHEN COALESCE(l.IsClosed, false) THEN COALESCE(c.NetAmount, 0) ELSE 0 END) AS PackedAmount,
        SUM(CASE WHEN COALESCE(l.IsClosed, false) AND c.CurrencyCode = 'TRY' THEN COALESCE(c.NetAmount, 0) ELSE 0 END) AS PackedTRY
    FROM (
    SELECT h2.OrderHeaderID, h2.DocCurrencyCode
    FROM dbo.trOrderHeader h2
    WHERE COALESCE(h2.IsCancelOrder, false) = false
      AND h2.OrderTypeCode = 1
      AND h2.ProcessCode = 'WS'
      AND h2.IsClosed = false
      AND EXISTS (
          SELECT 1
          FROM dbo.CustomerAttributesFilter f2
          WHERE f2.CurrAccCode = h2.CurrAccCode
            AND {{PIYASA_FILTER}}
--[page
          OFFSET 0
--]page
      )
--[search
      AND (
          lower(unaccent(replace(replace(h2.OrderNumber, 'İ', 'I'), 'ı', 'i'))) LIKE lower(unaccent(replace(replace($2, 'İ', 'I'), 'ı', 'i'))) ESCAPE ''
          OR lower(unaccent(replace(replace(h2.CurrAccCode, 'İ', 'I'), 'ı', 'i'))) LIKE lower(unaccent(replace(replace($2, 'İ', 'I'), 'ı', 'i'))) ESCAPE ''
          OR lower(unaccent(replace(replace(h2.Description, 'İ', 'I'), 'ı', 'i'))) LIKE lower(unaccent(replace(replace($2, 'İ', 'I'), 'ı', 'i'))) ESCAPE ''
          OR EXISTS (
              SELECT 1
              FROM dbo.cdCurrAccDesc ca2
              WHERE ca2.CurrAccCode = h2.CurrAccCode
                AND ca2.LangCode = 'TR'
                AND lower(unaccent(replace(replace(ca2.CurrAccDescription, 'İ', 'I'), 'ı', 'i'))) LIKE lower(unaccent(replace(replace($2, 'İ', 'I'), 'ı', 'i'))) ESCAPE ''
          )
      )
--]search
--[after
      AND (
          ($3::timestamp IS NOT NULL AND (
              h2.CreatedDate < $3::timestamp
              OR (h2.CreatedDate = $3::timestamp AND h2.OrderHeaderID > $4::uuid)))
          OR ($3::timestamp IS NULL AND (
              h2.CreatedDate IS NOT NULL
              OR h2.OrderHeaderID > $4::uuid))
      )
      -- Implied by the test above, but as a plain range the creation-date
      -- index can start the page at the cursor instead of reading past the
      -- pages before it.
      AND ($3::timestamp IS NULL OR h2.CreatedDate <= $3::timestamp)
--]after
--[page
      AND EXISTS (SELECT 1 FROM dbo.trOrderLine x WHERE x.OrderHeaderID = h2.OrderHeaderID)
    ORDER BY h2.CreatedDate DESC, h2.OrderHeaderID
    LIMIT $1::bigint
--]page
    ) h2
    INNER JOIN dbo.trOrderLine l ON l.OrderHeaderID = h2.OrderHeaderID
    LEFT JOIN dbo.trOrderLineCurrency c
        ON c.OrderLineID = l.OrderLineID
       AND c.CurrencyCode = COALESCE(h2.DocCurrencyCode, 'TRY')
    GROUP BY l.OrderHeaderID
) l ON l.OrderHeaderID = h.OrderHeaderID
LEFT JOIN dbo.cdCurrAccDesc ca ON ca.CurrAccCode = h.CurrAccCode AND ca.LangCode = 'TR'
LEFT JOIN dbo.prCurrAccAttribute rep
    ON rep.CurrAccTypeCode = 3 AND rep.CurrAccCode = h.CurrAccCode AND rep.AttributeTypeCode = 2
LEFT JOIN dbo.prCurrAccAttribute mkt
    ON mkt.CurrAccTypeCode = 3 AND mkt.CurrAccCode = h.CurrAccCode AND mkt.AttributeTypeCode = 1
LEFT JOIN dbo.cdCurrAccAttributeDesc mt
    ON mt.CurrAccTypeCode = 3 AND mt.AttributeTypeCode = 2 AND mt.AttributeCode = rep.AttributeCode AND mt.LangCode = 'TR'
LEFT JOIN dbo.cdCurrAccAttributeDesc py
    ON py.CurrAccTypeCode = 3 AND py.AttributeTypeCode = 1 AND py.AttributeCode = mkt.AttributeCode AND py.LangCode = 'TR'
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
ORDER BY h.CreatedDate DESC, h.OrderHeaderID
