-- The order lines whose product variant does not exist, by their index.
-- The lines come as one JSON array (@p1) of {"i": index, "item", "color",
-- "dim1", "dim2"}, the parts trimmed and upper-cased as for variant_exists;
-- an empty part matches only a NULL or blank column.
-- params: $1=@p1
SELECT L.i
FROM OPENJSON(@p1) WITH (
    i int '$.i',
    item nvarchar(4000) '$.item',
    color nvarchar(4000) '$.color',
    dim1 nvarchar(4000) '$.dim1',
    dim2 nvarchar(4000) '$.dim2'
) AS L
WHERE NOT EXISTS (
    SELECT 1
    FROM VARNE_V3.dbo.prItemVariant V WITH (NOLOCK)
    WHERE ISNULL(LTRIM(RTRIM(V.ItemCode)),'') = L.item
      AND ISNULL(LTRIM(RTRIM(V.ColorCode)),'') = L.color
      AND ISNULL(LTRIM(RTRIM(V.ItemDim1Code)),'') = L.dim1
      AND ISNULL(LTRIM(RTRIM(V.ItemDim2Code)),'') = L.dim2
)
ORDER BY L.i
