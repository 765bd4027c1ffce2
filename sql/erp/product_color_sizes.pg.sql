-- The sizes and second dimensions of an offered product in one colour (or,
-- for an empty colour, of its colourless variants), plus the variants whose
-- colour is the given second colour.
-- params: $1=@p1 $2=@p2 $3=@p3
-- Codes match ignoring case and trailing blanks, as under the ERP's
-- case-insensitive collation.
WITH arg AS (
    SELECT upper(rtrim($1::varchar(30))) AS ProductCode,
           upper(btrim(COALESCE($2::varchar(30), ''))) AS ColorCode,
           NULLIF(upper(btrim(COALESCE($3::varchar(30), ''))), '') AS ColorCode2
)
SELECT
    Product.ProductCode,
    COALESCE(prItemVariant.ColorCode, '') AS ColorCode,
    COALESCE(prItemVariant.ItemDim1Code, '') AS ItemDim1Code,
    COALESCE(prItemVariant.ItemDim2Code, '') AS ItemDim2Code
FROM arg
CROSS JOIN ProductFilterWithDescription('TR') AS Product
INNER JOIN cdItem
    ON cdItem.ItemTypeCode = 1
   AND cdItem.ItemCode = Product.ProductCode
LEFT JOIN prProductLot
    ON prProductLot.ItemTypeCode = cdItem.ItemTypeCode
   AND prProductLot.ItemCode = cdItem.ItemCode
   AND prProductLot.IsDefault = true
LEFT JOIN prItemVariant
    ON prItemVariant.ItemCode = Product.ProductCode
WHERE Product.ProductAtt42 IN ('SERI','AKSESUAR')
  AND Product.IsBlocked = false
  AND Product.ProductCode = arg.ProductCode
  AND (
        (arg.ColorCode <> '' AND prItemVariant.ColorCode = arg.ColorCode)
     OR (arg.ColorCode = '' AND COALESCE(prItemVariant.ColorCode, '') = '')
     OR (arg.ColorCode2 IS NOT NULL AND prItemVariant.ColorCode = arg.ColorCode2)
  )
ORDER BY ItemDim1Code, ItemDim2Code
