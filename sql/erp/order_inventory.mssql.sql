-- Available quantity of a product per colour, size and second dimension in
-- the seven sales warehouses: stock (in - out) minus reserved,
-- dispatch-ordered and picking quantities, rounded to the unit's digits.
-- An empty colour asks for the colourless stock; an empty second colour
-- asks for every second dimension.
-- params: $1=@p1 $2=@p2 $3=@p3
DECLARE @ProductCode NVARCHAR(30) = @p1;
DECLARE @ColorCode NVARCHAR(30) = @p2;
DECLARE @ColorCode2 NVARCHAR(30) = @p3;

SET @ColorCode = LTRIM(RTRIM(ISNULL(@ColorCode, '')));
SET @ColorCode2 = NULLIF(LTRIM(RTRIM(ISNULL(@ColorCode2, ''))), '');

SELECT
    Inventory.ItemCode AS Urun_Kodu,
    Inventory.ColorCode AS Renk_Kodu,
    ISNULL((SELECT TOP 1 cdColorDesc.ColorDescription
            FROM cdColorDesc
            WHERE cdColorDesc.ColorCode = Inventory.ColorCode
              AND cdColorDesc.LangCode = 'TR'), '') AS Renk_Aciklamasi,
    ISNULL(Inventory.ItemDim1Code, '') AS Beden,
    ISNULL(Inventory.ItemDim2Code, '') AS Yaka,
    ROUND(SUM(Inventory.InventoryQty1)
          - (SUM(Inventory.ReserveQty1) + SUM(Inventory.DispOrderQty1) + SUM(Inventory.PickingQty1)),
          cdUnitOfMeasure.RoundDigit) AS Kullanilabilir_Envanter
FROM (
    SELECT
        CompanyCode, OfficeCode, StoreTypeCode, StoreCode, WarehouseCode,
        ItemTypeCode, ItemCode, ColorCode, ItemDim1Code, ItemDim2Code, ItemDim3Code,
        SUM(PickingQty1) AS PickingQty1,
        SUM(ReserveQty1) AS ReserveQty1,
        SUM(DispOrderQty1) AS DispOrderQty1,
        SUM(InventoryQty1) AS InventoryQty1
    FROM (
        SELECT CompanyCode, OfficeCode, StoreTypeCode, StoreCode, WarehouseCode,
               ItemTypeCode, ItemCode, ColorCode, ItemDim1Code, ItemDim2Code, ItemDim3Code,
               'Picking' AS SourceTable,
               Qty1 AS PickingQty1, 0 AS ReserveQty1, 0 AS DispOrderQty1, 0 AS InventoryQty1
        FROM PickingStates
        UNION ALL
        SELECT CompanyCode, OfficeCode, StoreTypeCode, StoreCode, WarehouseCode,
               ItemTypeCode, ItemCode, ColorCode, ItemDim1Code, ItemDim2Code, ItemDim3Code,
               'Reserve' AS SourceTable,
               0 AS PickingQty1, Qty1 AS ReserveQty1, 0 AS DispOrderQty1, 0 AS InventoryQty1
        FROM ReserveStates
        UNION ALL
        SELECT CompanyCode, OfficeCode, StoreTypeCode, StoreCode, WarehouseCode,
               ItemTypeCode, ItemCode, ColorCode, ItemDim1Code, ItemDim2Code, ItemDim3Code,
               'DispOrder' AS SourceTable,
               0 AS PickingQty1, 0 AS ReserveQty1, Qty1 AS DispOrderQty1, 0 AS InventoryQty1
        FROM DispOrderStates
        UNION ALL
        SELECT CompanyCode, OfficeCode, StoreTypeCode, StoreCode, WarehouseCode,
               ItemTypeCode, ItemCode, ColorCode, ItemDim1Code, ItemDim2Code, ItemDim3Code,
               'Stock' AS SourceTable,
               0 AS PickingQty1, 0 AS ReserveQty1, 0 AS DispOrderQty1,
               SUM(In_Qty1) - SUM(Out_Qty1) AS InventoryQty1
        FROM trStock
        GROUP BY CompanyCode, OfficeCode, StoreTypeCode, StoreCode, WarehouseCode,
                 ItemTypeCode, ItemCode, ColorCode, ItemDim1Code, ItemDim2Code, ItemDim3Code
    ) AS AllStocks
    GROUP BY CompanyCode, OfficeCode, StoreTypeCode, StoreCode, WarehouseCode,
             ItemTypeCode, ItemCode, ColorCode, ItemDim1Code, ItemDim2Code, ItemDim3Code
) AS Inventory
INNER JOIN cdItem
    ON cdItem.ItemTypeCode = Inventory.ItemTypeCode
   AND cdItem.ItemCode = Inventory.ItemCode
INNER JOIN cdUnitOfMeasure
    ON cdUnitOfMeasure.UnitOfMeasureCode = cdItem.UnitOfMeasureCode1
LEFT JOIN ProductAttributesFilter
    ON ProductAttributesFilter.ProductCode = Inventory.ItemCode
WHERE Inventory.ItemTypeCode = 1
  AND Inventory.WarehouseCode IN ('1-0-12','1-0-21','1-0-10','1-0-2','1-1-3','1-2-4','1-2-5')
  AND cdItem.IsBlocked = 0
  AND Inventory.ItemCode = @ProductCode
  AND ((@ColorCode <> '' AND Inventory.ColorCode = @ColorCode)
       OR (@ColorCode = '' AND ISNULL(Inventory.ColorCode, '') = ''))
  AND (@ColorCode2 IS NULL OR Inventory.ItemDim2Code = @ColorCode2)
GROUP BY
    Inventory.ItemCode,
    Inventory.ColorCode,
    ISNULL(Inventory.ItemDim1Code, ''),
    ISNULL(Inventory.ItemDim2Code, ''),
    cdUnitOfMeasure.RoundDigit
