-- The sizes and second dimensions of an offered product in one colour (or,
-- for an empty colour, of its colourless variants), plus the variants whose
-- colour is the given second colour.
-- params: $1=@p1 $2=@p2 $3=@p3
DECLARE @ProductCode NVARCHAR(30) = @p1;
DECLARE @ColorCode NVARCHAR(30) = @p2;
DECLARE @ColorCode2 NVARCHAR(30) = @p3;

SET @ColorCode = LTRIM(RTRIM(ISNULL(@ColorCode, '')));
SET @ColorCode2 = NULLIF(LTRIM(RTRIM(ISNULL(@ColorCode2, ''))), '');

SELECT
    Product.ProductCode,
    ISNULL(prItemVariant.ColorCode, '') AS ColorCode,
    ISNULL(prItemVariant.ItemDim1Code, '') AS ItemDim1Code,
    ISNULL(prItemVariant.ItemDim2Code, '') AS ItemDim2Code
FROM ProductFilterWithDescription('TR') AS Product
INNER JOIN cdItem WITH(NOLOCK)
    ON cdItem.ItemTypeCode = 1
   AND cdItem.ItemCode = Product.ProductCode
LEFT JOIN prProductLot WITH(NOLOCK)
    ON prProductLot.ItemTypeCode = cdItem.ItemTypeCode
   AND prProductLot.ItemCode = cdItem.ItemCode
   AND prProductLot.IsDefault = 1
LEFT JOIN prItemVariant WITH(NOLOCK)
    ON prItemVariant.ItemCode = Product.ProductCode
WHERE Product.ProductAtt42 IN ('SERI','AKSESUAR')
  AND Product.IsBlocked = 0
  AND Product.ProductCode = @ProductCode
  AND (
        (@ColorCode <> '' AND prItemVariant.ColorCode = @ColorCode)
     OR (@ColorCode = '' AND ISNULL(prItemVariant.ColorCode, '') = '')
     OR (@ColorCode2 IS NOT NULL AND prItemVariant.ColorCode = @ColorCode2)
  )
ORDER BY ItemDim1Code, ItemDim2Code
