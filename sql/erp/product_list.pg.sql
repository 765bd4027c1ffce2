-- The codes of the products offered for ordering: first group SERI or
-- AKSESUAR, not blocked, 13-character codes only.
-- params: none
--
-- ProductFilterWithDescription('TR') builds every product's row by
-- aggregating all its attributes before the first group can be tested, so
-- the list would cost a pass over the whole attribute table. This reads the
-- function's own sources instead: the product (cdItem, item type 1) and its
-- one attribute row of type 42, tested before anything is aggregated. The
-- result is the same: the function's ProductAtt42 is that row's code and
-- its IsBlocked the item's flag. LEN ignores trailing blanks, hence rtrim.
SELECT i.ItemCode AS ProductCode
FROM cdItem AS i
INNER JOIN prItemAttribute AS a
    ON a.ItemTypeCode = i.ItemTypeCode
   AND a.ItemCode = i.ItemCode
   AND a.AttributeTypeCode = 42
WHERE i.ItemTypeCode = 1
  AND a.AttributeCode IN ('SERI', 'AKSESUAR')
  AND i.IsBlocked = false
  AND length(rtrim(i.ItemCode)) = 13
ORDER BY i.ItemCode
