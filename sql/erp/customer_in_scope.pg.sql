-- Whether a customer's market lies in the caller's markets: the number of
-- matching attribute rows (0 or 1).
-- The PIYASA_FILTER placeholder below stands for the market condition spliced in as text: 1=1, 1=0 or f.CustomerAtt01 IN ('IST','ANK').
-- params: $1=@p1
-- The code matches ignoring case and trailing blanks, as under the ERP's
-- case-insensitive collation.
SELECT COUNT(*)
FROM CustomerAttributesFilter f
WHERE f.CurrAccTypeCode = 3
  AND upper(rtrim(f.CurrAccCode)) = upper(rtrim($1))
  AND {{PIYASA_FILTER}}
