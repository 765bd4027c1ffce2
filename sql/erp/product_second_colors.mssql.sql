-- The second colours (second dimension) a product comes in within one
-- colour; variants without a second dimension left out.
-- params: $1=@ProductCode $2=@ColorCode
SELECT DISTINCT
    Product.ProductCode,
    ISNULL(prItemVariant.ColorCode, '') AS ColorCode,
    ISNULL(prItemVariant.ItemDim2Code, '') AS ItemDim2Code
FROM prItemVariant WITH(NOLOCK)
INNER JOIN ProductFilterWithDescription('TR') AS Product
    ON Product.ProductCode = prItemVariant.ItemCode
LEFT JOIN cdColorDesc AS ColorDesc WITH(NOLOCK)
    ON ColorDesc.ColorCode = prItemVariant.ItemDim2Code
   AND ColorDesc.LangCode = 'TR'
WHERE Product.ProductCode = @ProductCode
AND prItemVariant.ColorCode = @ColorCode
AND ISNULL(prItemVariant.ItemDim2Code, '') <> ''
GROUP BY Product.ProductCode, prItemVariant.ItemDim2Code, prItemVariant.ColorCode
