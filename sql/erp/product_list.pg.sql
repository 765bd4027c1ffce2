-- The codes of the products offered for ordering: first group SERI or
-- AKSESUAR, not blocked, 13-character codes only.
-- params: none
-- LEN ignores trailing blanks, hence the rtrim.
SELECT ProductCode
FROM ProductFilterWithDescription('TR')
WHERE ProductAtt42 IN ('SERI', 'AKSESUAR')
  AND IsBlocked = false
  AND length(rtrim(ProductCode)) = 13
ORDER BY ProductCode
