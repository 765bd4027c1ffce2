-- Whether a product variant exists: 1 or 0. The four parts come trimmed and
-- upper-cased; an empty part matches only a NULL or blank column.
-- params: $1=@p1 $2=@p2 $3=@p3 $4=@p4
-- upper() stands in for the ERP's case-insensitive collation.
SELECT CASE WHEN EXISTS (
    SELECT 1
    FROM dbo.prItemVariant V
    WHERE upper(btrim(COALESCE(V.ItemCode, ''))) = $1
      AND upper(btrim(COALESCE(V.ColorCode, ''))) = $2
      AND upper(btrim(COALESCE(V.ItemDim1Code, ''))) = $3
      AND upper(btrim(COALESCE(V.ItemDim2Code, ''))) = $4
) THEN 1 ELSE 0 END
