-- The colours of a product's variants (variants without a colour left
-- out), with their Turkish descriptions.
-- params: $1=@p1
DECLARE @ProductCode VARCHAR(30) = @p1;

SELECT DISTINCT
    p.ProductCode,
    v.ColorCode,
    ISNULL(cd.ColorDescription, '') AS ColorDescription
FROM ProductFilterWithDescription('TR') AS p
INNER JOIN prItemVariant AS v WITH(NOLOCK)
    ON v.ItemCode = p.ProductCode
LEFT JOIN cdColorDesc AS cd WITH(NOLOCK)
    ON cd.ColorCode = v.ColorCode
   AND cd.LangCode = 'TR'
WHERE p.ProductCode = @ProductCode
  AND ISNULL(v.ColorCode, '') <> ''
ORDER BY v.ColorCode
