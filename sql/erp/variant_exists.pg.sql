-- Whether a product variant exists: 1 or 0. The four parts come trimmed and
-- upper-cased; an empty part matches only a NULL or blank column.
-- params: $1=@p1 $2=@p2 $3=@p3 $4=@p4
-- upper() and rtrim() stand in for the ERP's case-insensitive collation,
-- which also ignores trailing blanks.
SELECT CASE WHEN EXISTS (
    SELECT 1
    FROM dbo.prItemVariant V
    WHERE upper(btrim(COALESCE(V.ItemCode, ''))) = upper(rtrim($1))
      AND upper(btrim(COALESCE(V.ColorCode, ''))) = upper(rtrim($2))
      AND upper(btrim(COALESCE(V.ItemDim1Code, ''))) = upper(rtrim($3))
      AND upper(btrim(COALESCE(V.ItemDim2Code, ''))) = upper(rtrim($4))
) THEN 1 ELSE 0 END
