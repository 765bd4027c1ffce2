-- The positive type-6 rate against TRY of a currency whose date lies nearest
-- to today (past or future).
-- params: $1=@p1
SELECT TOP 1
    CurrencyCode,
    RelationCurrencyCode,
    ExchangeTypeCode,
    Rate,
    CONVERT(varchar, Date, 23) AS Date
FROM AllExchangeRates
WHERE CurrencyCode = @p1
  AND RelationCurrencyCode = 'TRY'
  AND ExchangeTypeCode = 6
  AND Rate > 0
ORDER BY ABS(DATEDIFF(DAY, Date, GETDATE()))
