-- The second colours (second dimension) a product comes in within one
-- colour; variants without a second dimension left out.
-- params: $1=@ProductCode $2=@ColorCode
-- Codes match ignoring case and trailing blanks, as under the ERP's
-- case-insensitive collation.
SELECT DISTINCT
    Product.ProductCode,
    COALESCE(prItemVariant.ColorCode, '') AS ColorCode,
    COALESCE(prItemVariant.ItemDim2Code, '') AS ItemDim2Code
FROM prItemVariant
INNER JOIN ProductFilterWithDescription('TR') AS Product
    ON Product.ProductCode = prItemVariant.ItemCode
LEFT JOIN cdColorDesc AS ColorDesc
    ON ColorDesc.ColorCode = prItemVariant.ItemDim2Code
   AND ColorDesc.LangCode = 'TR'
WHERE Product.ProductCode = upper(rtrim($1::varchar(30)))
AND prItemVariant.ColorCode = upper(rtrim($2::varchar(30)))
AND COALESCE(prItemVariant.ItemDim2Code, '') <> ''
GROUP BY Product.ProductCode, prItemVariant.ItemDim2Code, prItemVariant.ColorCode
