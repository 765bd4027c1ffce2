-- Whether a product variant exists: 1 or 0. The four parts come trimmed and
-- upper-cased; an empty part matches only a NULL or blank column.
-- params: $1=@p1 $2=@p2 $3=@p3 $4=@p4
SELECT CASE WHEN EXISTS (
    SELECT 1
    FROM VARNE_V3.dbo.prItemVariant V WITH (NOLOCK)
    WHERE ISNULL(LTRIM(RTRIM(V.ItemCode)),'') = @p1
      AND ISNULL(LTRIM(RTRIM(V.ColorCode)),'') = @p2
      AND ISNULL(LTRIM(RTRIM(V.ItemDim1Code)),'') = @p3
      AND ISNULL(LTRIM(RTRIM(V.ItemDim2Code)),'') = @p4
) THEN 1 ELSE 0 END
