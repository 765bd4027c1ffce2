-- The order lines whose product variant does not exist, by their index.
-- The lines come as one JSON array (@p1) of {"i": index, "item", "color",
-- "dim1", "dim2"}, the parts trimmed and upper-cased as for variant_exists;
-- an empty part matches only a NULL or blank column.
-- params: $1=@p1
-- upper() and rtrim() stand in for the ERP's case-insensitive collation,
-- which also ignores trailing blanks.
SELECT L.i
FROM json_to_recordset($1::json) AS L(i integer, item text, color text, dim1 text, dim2 text)
WHERE NOT EXISTS (
    SELECT 1
    FROM dbo.prItemVariant V
    WHERE upper(btrim(COALESCE(V.ItemCode, ''))) = upper(rtrim(L.item))
      AND upper(btrim(COALESCE(V.ColorCode, ''))) = upper(rtrim(L.color))
      AND upper(btrim(COALESCE(V.ItemDim1Code, ''))) = upper(rtrim(L.dim1))
      AND upper(btrim(COALESCE(V.ItemDim2Code, ''))) = upper(rtrim(L.dim2))
)
ORDER BY L.i
