-- Accounts that have book entries and customer attributes, by the first 8
-- characters of their code, with their name.
-- The PIYASA_FILTER placeholder below stands for the market condition spliced in as text: 1=1, 1=0 or f2.CustomerAtt01 IN ('IST','ANK').
-- params: none
-- Names and codes compare in Turkish order, as under the ERP's collation.
SELECT
    AccountCode,
    MAX(AccountName COLLATE "tr-TR-x-icu") AS AccountName
FROM (
    SELECT
        LEFT(b.CurrAccCode, 8) AS AccountCode,
        COALESCE(d.CurrAccDescription, '') AS AccountName
    FROM trCurrAccBook b
    LEFT JOIN cdCurrAccDesc d ON d.CurrAccCode = b.CurrAccCode
    INNER JOIN CustomerAttributesFilter f2 ON f2.CurrAccCode = b.CurrAccCode
    WHERE {{PIYASA_FILTER}}
) AS t
GROUP BY AccountCode
ORDER BY AccountCode COLLATE "tr-TR-x-icu"
