-- Demo stock for order entry, loaded after demo-data.sql:
--
--   psql -v ON_ERROR_STOP=1 -d varne_v3 [-v scale=N] -f sql/erp/demo-stock.sql
--
-- Adds to the catalogue of demo-data.sql
--   * VR25Y-GML-003, a patterned shirt in ten colours (one of them also with a
--     second colour), stocked in all seven sales warehouses;
--   * VR25Y-AKS-003, a pocket square whose variants and stock carry no
--     colour at all (NULL, as older ERP rows do);
--   * VR25Y-GML-0010, a sample with a 14-character code (never offered);
--   * per unit of scale two generated shirts (VR26G-0000001, ...) with 20
--     variants each, their stock movements and a few picking, reserved and
--     dispatch-order quantities, so that the whole stock grows with the scale
--     while each product's own stock stays the same;
-- and for the models of demo-data.sql stock in the four sales warehouses it
-- leaves empty (1-0-10, 1-0-2, 1-1-3, 1-2-5) and in two that are not sales
-- warehouses (1-0-50, 1-0-99), plus picking, reserved and dispatch-order
-- quantities spread over the warehouses. Only the seven sales warehouses
-- 1-0-12, 1-0-21, 1-0-10, 1-0-2, 1-1-3, 1-2-4 and 1-2-5 count as available.
--
-- Deterministic like demo-data.sql: quantities come from md5 hashes of
-- fixed keys.

\set ON_ERROR_STOP on
\if :{?scale}
\else
\set scale 1
\endif

SET search_path = dbo;
SET client_min_messages = warning;

SELECT CASE WHEN (:'scale')::int >= 0 THEN (:'scale')::int
            ELSE (1 / 0) END AS scale \gset

BEGIN;

CREATE FUNCTION pg_temp.rnd(p_key text) RETURNS double precision
LANGUAGE sql IMMUTABLE AS $$
SELECT ('x' || substr(md5(p_key), 1, 8))::bit(32)::bigint / 4294967296.0
$$;

CREATE FUNCTION pg_temp.rint(p_key text, lo int, hi int) RETURNS int
LANGUAGE sql IMMUTABLE AS $$
SELECT lo + floor(pg_temp.rnd(p_key) * (hi - lo + 1))::int
$$;

CREATE FUNCTION pg_temp.uid(p_key text) RETURNS uuid
LANGUAGE sql IMMUTABLE AS $$
SELECT overlay(overlay(md5(p_key) PLACING '4' FROM 13) PLACING '8' FROM 17)::uuid
$$;

-- ---------------------------------------------------------------------------
-- Products of this file
-- ---------------------------------------------------------------------------

CREATE TEMP TABLE stock_model (
    code  varchar(30) PRIMARY KEY,
    descr varchar(200),
    a42 text, a01 text, a02 text, a41 text, a10 text, a11 text,
    a29 text, a45 text, a44 text, a38 text, a39 text,
    unit  varchar(10)
);

INSERT INTO stock_model VALUES
    ('VR25Y-GML-003',  'DESENLİ POPLİN GÖMLEK', 'SERI',     'GML', 'KLS', 'PMK', 'VARNE', 'D2', 'K01', 'ASKI', 'YET', 'REG', 'KLS', 'AD'),
    ('VR25Y-AKS-003',  'İPEK CEP MENDİLİ',      'AKSESUAR', 'AKS', 'KDG', 'PMK', 'VARNE', 'D2', 'K01', 'KUTU', 'YET', 'STD', 'STD', 'AD'),
    ('VR25Y-GML-0010', 'NUMUNE GÖMLEK UZUN KOD', 'SERI',    'GML', 'KLS', 'PMK', 'VARNE', 'D3', 'K01', 'ASKI', 'YET', 'REG', 'KLS', 'AD');

-- Generated shirts: 13-character codes VR26G-0000001, VR26G-0000002, ...
INSERT INTO stock_model
SELECT 'VR26G-' || lpad(n::text, 7, '0'), 'SERİ GÖMLEK ' || n,
       'SERI', 'GML', CASE WHEN n % 2 = 0 THEN 'KLS' ELSE 'SLM' END, 'PMK', 'VARNE', 'D' || (1 + n % 3), 'K01',
       'ASKI', 'YET', CASE WHEN n % 2 = 0 THEN 'REG' ELSE 'SLM' END, 'KLS', 'AD'
FROM generate_series(1, 2 * :scale) AS n;

INSERT INTO cdItem (ItemTypeCode, ItemCode, UnitOfMeasureCode1, IsBlocked, CreatedDate)
SELECT 1, code, unit, false, CURRENT_DATE - 150 FROM stock_model;

INSERT INTO cdItemDesc (ItemTypeCode, ItemCode, LangCode, ItemDescription)
SELECT 1, code, 'TR', descr FROM stock_model;

INSERT INTO prProductLot (ItemTypeCode, ItemCode, LotCode, IsDefault)
SELECT 1, code, 'STD', true FROM stock_model;

INSERT INTO prItemAttribute (ItemTypeCode, ItemCode, AttributeTypeCode, AttributeCode)
SELECT 1, m.code, a.typ, a.val
FROM stock_model AS m
CROSS JOIN LATERAL (VALUES (42::smallint, m.a42), (1::smallint, m.a01), (2::smallint, m.a02),
                           (41::smallint, m.a41), (10::smallint, m.a10), (11::smallint, m.a11),
                           (29::smallint, m.a29), (45::smallint, m.a45), (44::smallint, m.a44),
                           (38::smallint, m.a38), (39::smallint, m.a39)) AS a (typ, val);

-- Variants: colour (NULL = none), size, second colour.
CREATE TEMP TABLE stock_variant (
    code  varchar(30),
    color varchar(10),
    size  varchar(10),
    dim2  varchar(10)
);

INSERT INTO stock_variant
SELECT 'VR25Y-GML-003', c.color, s.size, ''
FROM unnest('{BYZ,MAV,AMAV,LCV,SYH,GRI,BEJ,KRM,BRD,HAK}'::text[]) AS c (color)
CROSS JOIN unnest('{S,M,L,XL,XXL}'::text[]) AS s (size)
UNION ALL
SELECT 'VR25Y-GML-003', 'LCV', s.size, 'BYZ' FROM unnest('{S,M,L,XL,XXL}'::text[]) AS s (size)
UNION ALL
SELECT 'VR25Y-AKS-003', NULL, 'STD', ''
UNION ALL
SELECT 'VR25Y-GML-0010', 'BYZ', s.size, '' FROM unnest('{M,L}'::text[]) AS s (size)
UNION ALL
SELECT m.code, c.color, s.size, ''
FROM stock_model AS m
CROSS JOIN unnest('{BYZ,MAV,LCV,SYH}'::text[]) AS c (color)
CROSS JOIN unnest('{S,M,L,XL,XXL}'::text[]) AS s (size)
WHERE m.code LIKE 'VR26G-%';

INSERT INTO prItemVariant (ItemTypeCode, ItemCode, ColorCode, ItemDim1Code, ItemDim2Code, ItemDim3Code, CreatedDate)
SELECT 1, code, color, size, dim2, '', CURRENT_DATE - 150 FROM stock_variant;

-- ---------------------------------------------------------------------------
-- Stock movements
-- ---------------------------------------------------------------------------

-- Every variant of demo-data.sql and of this file (the 14-character sample
-- excepted) gets a receipt and a shipment in some of the seven sales
-- warehouses; demo-data.sql already stocks 1-0-12, 1-0-21 and 1-2-4, so its
-- models get the other four here. The two non-sales warehouses 1-0-50 and
-- 1-0-99 hold stock that is never counted.
CREATE TEMP TABLE stock_key AS
SELECT v.ItemCode AS code, v.ColorCode AS color, v.ItemDim1Code AS size, v.ItemDim2Code AS dim2, w.wh
FROM prItemVariant AS v
JOIN cdItem AS i ON i.ItemTypeCode = 1 AND i.ItemCode = v.ItemCode AND NOT i.IsBlocked
CROSS JOIN (VALUES ('1-0-10'), ('1-0-2'), ('1-1-3'), ('1-2-5'), ('1-0-50')) AS w (wh)
WHERE v.ItemCode LIKE 'VR25Y-%' AND v.ItemCode NOT IN (SELECT code FROM stock_model)
  AND pg_temp.rnd('stk-wh:' || v.ItemCode || COALESCE(v.ColorCode, '~') || v.ItemDim1Code || v.ItemDim2Code || w.wh) < 0.35
UNION ALL
SELECT v.code, v.color, v.size, v.dim2, w.wh
FROM stock_variant AS v
CROSS JOIN (VALUES ('1-0-12'), ('1-0-21'), ('1-0-10'), ('1-0-2'), ('1-1-3'), ('1-2-4'), ('1-2-5'), ('1-0-99')) AS w (wh)
WHERE v.code = 'VR25Y-GML-003'
   OR (v.code = 'VR25Y-AKS-003' AND w.wh IN ('1-0-12', '1-2-4', '1-0-99'))
   OR (v.code LIKE 'VR26G-%' AND (w.wh = '1-0-12'
       OR pg_temp.rnd('stk-wh:' || v.code || v.color || v.size || w.wh) < 0.2));

INSERT INTO trStock (StockID, OperationDate, CompanyCode, OfficeCode, StoreTypeCode, StoreCode, WarehouseCode,
                     ItemTypeCode, ItemCode, ColorCode, ItemDim1Code, ItemDim2Code, ItemDim3Code, In_Qty1, Out_Qty1)
SELECT pg_temp.uid('stk:' || k.code || ':' || COALESCE(k.color, '~') || ':' || k.size || ':' || k.dim2 || ':' || k.wh || ':' || mv.kind),
       CURRENT_DATE - CASE mv.kind WHEN 'in' THEN 90 ELSE 10 END,
       1, '101', 5, '', k.wh, 1, k.code, k.color, k.size, k.dim2, '',
       CASE mv.kind WHEN 'in'
            THEN pg_temp.rint('stk-in:' || k.code || COALESCE(k.color, '~') || k.size || k.dim2 || k.wh, 20, 160) ELSE 0 END,
       CASE mv.kind WHEN 'out'
            THEN pg_temp.rint('stk-out:' || k.code || COALESCE(k.color, '~') || k.size || k.dim2 || k.wh, 0, 20) ELSE 0 END
FROM stock_key AS k
CROSS JOIN (VALUES ('in'), ('out')) AS mv (kind);

-- ---------------------------------------------------------------------------
-- Picking, reserved and dispatch-order quantities
-- ---------------------------------------------------------------------------

-- About one stock key in six carries a quantity of one kind; one in forty of
-- the pocket squares' and patterned shirts' keys is reserved beyond its
-- stock, which makes the available quantity negative.
INSERT INTO trStockState (StockStateID, StateType, CompanyCode, OfficeCode, StoreTypeCode, StoreCode, WarehouseCode,
                          ItemTypeCode, ItemCode, ColorCode, ItemDim1Code, ItemDim2Code, ItemDim3Code, Qty1)
SELECT pg_temp.uid('stk-state:' || k.code || ':' || COALESCE(k.color, '~') || ':' || k.size || ':' || k.dim2 || ':' || k.wh),
       (ARRAY['Picking', 'Reserve', 'DispOrder'])[pg_temp.rint('stk-kind:' || k.code || COALESCE(k.color, '~') || k.size || k.dim2 || k.wh, 1, 3)],
       1, '101', 5, '', k.wh, 1, k.code, k.color, k.size, k.dim2, '',
       pg_temp.rint('stk-qty:' || k.code || COALESCE(k.color, '~') || k.size || k.dim2 || k.wh, 1, 12)
FROM stock_key AS k
WHERE pg_temp.rnd('stk-has:' || k.code || COALESCE(k.color, '~') || k.size || k.dim2 || k.wh) < 0.17;

INSERT INTO trStockState (StockStateID, StateType, CompanyCode, OfficeCode, StoreTypeCode, StoreCode, WarehouseCode,
                          ItemTypeCode, ItemCode, ColorCode, ItemDim1Code, ItemDim2Code, ItemDim3Code, Qty1) VALUES
    -- more reserved than the pocket squares in 1-0-12
    (pg_temp.uid('stk-state:over:1'), 'Reserve',   1, '101', 5, '', '1-0-12', 1, 'VR25Y-AKS-003', NULL,  'STD', '', '', 400),
    (pg_temp.uid('stk-state:over:2'), 'DispOrder', 1, '101', 5, '', '1-0-21', 1, 'VR25Y-GML-003', 'SYH', 'XL',  '', '', 200),
    -- quantities in a warehouse that is not a sales warehouse: never counted
    (pg_temp.uid('stk-state:other:1'), 'Reserve',  1, '101', 5, '', '1-0-99', 1, 'VR25Y-GML-003', 'BYZ', 'M',   '', '', 30),
    (pg_temp.uid('stk-state:other:2'), 'Picking',  1, '101', 5, '', '1-0-50', 1, 'VR25Y-PNT-001', 'LCV', '50',  '', '', 7);

COMMIT;

ANALYZE trStock;
ANALYZE trStockState;
ANALYZE prItemVariant;
ANALYZE prItemAttribute;
ANALYZE cdItem;
