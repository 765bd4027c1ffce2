-- Whether the caller's customers (see statement_scope_accounts) include an
-- account matching the statement's account pattern.
-- The PIYASA_FILTER placeholder below stands for the market condition spliced in as text: 1=0 or f.CustomerAtt01 IN ('IST','ANK').
-- params: $1=@p1
SELECT TOP 1 c.CurrAccCode
FROM cdCurrAcc c
LEFT JOIN CustomerAttributesFilter f ON c.CurrAccCode = f.CurrAccCode
WHERE c.CompanyCode = 1
  AND c.CurrAccTypeCode = 3
  AND c.IsBlocked = 0
  AND {{PIYASA_FILTER}}
  AND c.CurrAccCode LIKE @p1
