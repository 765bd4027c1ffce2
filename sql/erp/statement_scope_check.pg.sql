-- Whether the caller's customers (see statement_scope_accounts) include an
-- account matching the statement's account pattern.
-- The PIYASA_FILTER placeholder below stands for the market condition spliced in as text: 1=0 or f.CustomerAtt01 IN ('IST','ANK').
-- params: $1=@p1
-- Codes match ignoring case, as under the ERP's case-insensitive collation.
SELECT c.CurrAccCode
FROM cdCurrAcc c
LEFT JOIN CustomerAttributesFilter f ON c.CurrAccCode = f.CurrAccCode
WHERE c.CompanyCode = 1
  AND c.CurrAccTypeCode = 3
  AND c.IsBlocked = false
  AND {{PIYASA_FILTER}}
  AND c.CurrAccCode ILIKE $1
LIMIT 1
