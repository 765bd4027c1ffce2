-- Available quantity of a product per colour, size and second dimension in
-- the seven sales warehouses: stock (in - out) minus reserved,
-- dispatch-ordered and picking quantities, rounded to the unit's digits.
-- An empty colour asks for the colourless stock; an empty second colour
-- asks for every second dimension.
-- params: $1=@p1 $2=@p2 $3=@p3
--
-- The product, colour, warehouse and item-type conditions are applied inside
-- each source of the union, so only the product's own rows are read (through
-- the item indexes) instead of summing all stock first. Summing the filtered
-- rows per output group gives the same totals as summing per stock key
-- first. Codes match ignoring case and trailing blanks, as under the ERP's
-- case-insensitive collation.
WITH arg AS (
    SELECT upper(rtrim($1::varchar(30))) AS ProductCode,
           upper(btrim(COALESCE($2::varchar(30), ''))) AS ColorCode,
           NULLIF(upper(btrim(COALESCE($3::varchar(30), ''))), '') AS ColorCode2
),
Inventory AS (
    SELECT s.ItemTypeCode, s.ItemCode, s.ColorCode, s.ItemDim1Code, s.ItemDim2Code,
           s.Qty1 AS PickingQty1, 0::float8 AS ReserveQty1, 0::float8 AS DispOrderQty1, 0::float8 AS InventoryQty1
    FROM PickingStates AS s, arg
    WHERE s.ItemCode = arg.ProductCode
      AND s.ItemTypeCode = 1
      AND s.WarehouseCode IN ('1-0-12','1-0-21','1-0-10','1-0-2','1-1-3','1-2-4','1-2-5')
      AND ((arg.ColorCode <> '' AND s.ColorCode = arg.ColorCode)
           OR (arg.ColorCode = '' AND COALESCE(s.ColorCode, '') = ''))
      AND (arg.ColorCode2 IS NULL OR s.ItemDim2Code = arg.ColorCode2)
    UNION ALL
    SELECT s.ItemTypeCode, s.ItemCode, s.ColorCode, s.ItemDim1Code, s.ItemDim2Code,
           0, s.Qty1, 0, 0
    FROM ReserveStates AS s, arg
    WHERE s.ItemCode = arg.ProductCode
      AND s.ItemTypeCode = 1
      AND s.WarehouseCode IN ('1-0-12','1-0-21','1-0-10','1-0-2','1-1-3','1-2-4','1-2-5')
      AND ((arg.ColorCode <> '' AND s.ColorCode = arg.ColorCode)
           OR (arg.ColorCode = '' AND COALESCE(s.ColorCode, '') = ''))
      AND (arg.ColorCode2 IS NULL OR s.ItemDim2Code = arg.ColorCode2)
    UNION ALL
    SELECT s.ItemTypeCode, s.ItemCode, s.ColorCode, s.ItemDim1Code, s.ItemDim2Code,
           0, 0, s.Qty1, 0
    FROM DispOrderStates AS s, arg
    WHERE s.ItemCode = arg.ProductCode
      AND s.ItemTypeCode = 1
      AND s.WarehouseCode IN ('1-0-12','1-0-21','1-0-10','1-0-2','1-1-3','1-2-4','1-2-5')
      AND ((arg.ColorCode <> '' AND s.ColorCode = arg.ColorCode)
           OR (arg.ColorCode = '' AND COALESCE(s.ColorCode, '') = ''))
      AND (arg.ColorCode2 IS NULL OR s.ItemDim2Code = arg.ColorCode2)
    UNION ALL
    SELECT s.ItemTypeCode, s.ItemCode, s.ColorCode, s.ItemDim1Code, s.ItemDim2Code,
           0, 0, 0, s.In_Qty1 - s.Out_Qty1
    FROM trStock AS s, arg
    WHERE s.ItemCode = arg.ProductCode
      AND s.ItemTypeCode = 1
      AND s.WarehouseCode IN ('1-0-12','1-0-21','1-0-10','1-0-2','1-1-3','1-2-4','1-2-5')
      AND ((arg.ColorCode <> '' AND s.ColorCode = arg.ColorCode)
           OR (arg.ColorCode = '' AND COALESCE(s.ColorCode, '') = ''))
      AND (arg.ColorCode2 IS NULL OR s.ItemDim2Code = arg.ColorCode2)
)
SELECT
    Inventory.ItemCode AS Urun_Kodu,
    Inventory.ColorCode AS Renk_Kodu,
    COALESCE((SELECT cd.ColorDescription
              FROM cdColorDesc AS cd
              WHERE cd.ColorCode = Inventory.ColorCode
                AND cd.LangCode = 'TR'
              LIMIT 1), '') AS Renk_Aciklamasi,
    COALESCE(Inventory.ItemDim1Code, '') AS Beden,
    COALESCE(Inventory.ItemDim2Code, '') AS Yaka,
    round((SUM(Inventory.InventoryQty1)
           - (SUM(Inventory.ReserveQty1) + SUM(Inventory.DispOrderQty1) + SUM(Inventory.PickingQty1)))::numeric,
          cdUnitOfMeasure.RoundDigit)::float8 AS Kullanilabilir_Envanter
FROM Inventory
INNER JOIN cdItem
    ON cdItem.ItemTypeCode = Inventory.ItemTypeCode
   AND cdItem.ItemCode = Inventory.ItemCode
INNER JOIN cdUnitOfMeasure
    ON cdUnitOfMeasure.UnitOfMeasureCode = cdItem.UnitOfMeasureCode1
LEFT JOIN ProductAttributesFilter
    ON ProductAttributesFilter.ProductCode = Inventory.ItemCode
WHERE cdItem.IsBlocked = false
GROUP BY
    Inventory.ItemCode,
    Inventory.ColorCode,
    COALESCE(Inventory.ItemDim1Code, ''),
    COALESCE(Inventory.ItemDim2Code, ''),
    cdUnitOfMeasure.RoundDigit
