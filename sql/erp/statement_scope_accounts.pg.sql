-- The accounts a caller who is not an administrator may read statements of:
-- exactly the customers the customer list shows that caller (company 1,
-- customers, not blocked, in one of the caller's markets). Spliced as a
-- subquery into the statement queries' account condition.
-- The PIYASA_FILTER placeholder below stands for the market condition spliced in as text: 1=0 or f.CustomerAtt01 IN ('IST','ANK').
-- params: none
SELECT c.CurrAccCode
FROM cdCurrAcc c
LEFT JOIN CustomerAttributesFilter f ON c.CurrAccCode = f.CurrAccCode
WHERE c.CompanyCode = 1
  AND c.CurrAccTypeCode = 3
  AND c.IsBlocked = false
  AND {{PIYASA_FILTER}}
