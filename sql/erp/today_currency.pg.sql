-- The positive type-6 rate against TRY of a currency whose date lies nearest
-- to today (past or future).
-- params: $1=@p1
-- The currency code matches ignoring case and trailing blanks, as under the
-- ERP's case-insensitive collation; the stored code is returned.
SELECT
    CurrencyCode,
    RelationCurrencyCode,
    ExchangeTypeCode,
    Rate,
    to_char(Date, 'YYYY-MM-DD') AS Date
FROM AllExchangeRates
WHERE upper(CurrencyCode) = upper(rtrim($1))
  AND RelationCurrencyCode = 'TRY'
  AND ExchangeTypeCode = 6
  AND Rate > 0
ORDER BY abs(Date - CURRENT_DATE)
LIMIT 1
