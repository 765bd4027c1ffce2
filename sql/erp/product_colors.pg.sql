-- The colours of a product's variants (variants without a colour left
-- out), with their Turkish descriptions.
-- params: $1=@p1
-- The code matches ignoring case and trailing blanks, as under the ERP's
-- case-insensitive collation.
SELECT DISTINCT
    p.ProductCode,
    v.ColorCode,
    COALESCE(cd.ColorDescription, '') AS ColorDescription
FROM ProductFilterWithDescription('TR') AS p
INNER JOIN prItemVariant AS v
    ON v.ItemCode = p.ProductCode
LEFT JOIN cdColorDesc AS cd
    ON cd.ColorCode = v.ColorCode
   AND cd.LangCode = 'TR'
WHERE p.ProductCode = upper(rtrim($1::varchar(30)))
  AND COALESCE(v.ColorCode, '') <> ''
ORDER BY v.ColorCode
