-- The codes of the products offered for ordering: first group SERI or
-- AKSESUAR, not blocked, 13-character codes only.
-- params: none
SELECT ProductCode
FROM ProductFilterWithDescription('TR')
WHERE ProductAtt42 IN ('SERI', 'AKSESUAR')
  AND IsBlocked = 0
  AND LEN(ProductCode) = 13
ORDER BY ProductCode
