-- Demo wholesale prices for the models of the ERP stand-in's demo data,
-- loaded after demo.sql:
--
--   psql -v ON_ERROR_STOP=1 -d reruva2v [-v scale=N] -f sql/app/demo-prices.sql
--
-- Price group 1 (the wholesale list) in USD and EUR, each with an older and a
-- newer price (the newest counts), a few GBP and TRY prices, and newer rows
-- the look-up ignores: zero and empty prices and the retail group 2. The
-- pocket square VR25Y-AKS-003 has only an EUR price, so a TRY or GBP price
-- (computed from the USD price) is not found for it. Dates are relative to
-- today; the scale does not change anything here.

\set ON_ERROR_STOP on
SET client_min_messages = warning;

BEGIN;

INSERT INTO mmitem (code, title) VALUES
    ('VR25Y-GML-001', 'Klasik Poplin Gömlek'),
    ('VR25Y-GML-002', 'Slim Fit Oxford Gömlek'),
    ('VR25Y-GML-003', 'Desenli Poplin Gömlek'),
    ('VR25Y-PNT-001', 'Klasik Kumaş Pantolon'),
    ('VR25Y-PNT-002', 'Slim Fit Chino Pantolon'),
    ('VR25Y-TKM-001', 'Yün Karışım Takım Elbise'),
    ('VR25Y-TKM-002', 'Yelekli Slim Fit Takım Elbise'),
    ('VR25Y-CKT-001', 'Yün Blazer Ceket'),
    ('VR25Y-GRS-001', 'Garson Takım Elbise'),
    ('VR25Y-COC-001', 'Çocuk Poplin Gömlek'),
    ('VR25Y-AKS-001', 'Kol Düğmesi Seti'),
    ('VR25Y-AKS-002', 'Deri Kemer'),
    ('VR25Y-AKS-003', 'İpek Cep Mendili')
ON CONFLICT (code) DO NOTHING;

-- (model, USD now, EUR now): the older prices lie about 8 % lower.
CREATE TEMP TABLE demo_price (code text, usd double precision, eur double precision);
INSERT INTO demo_price VALUES
    ('VR25Y-GML-001', 18.50, 17.10),
    ('VR25Y-GML-002', 21.00, 19.40),
    ('VR25Y-GML-003', 19.75, 18.25),
    ('VR25Y-PNT-001', 24.00, 22.20),
    ('VR25Y-PNT-002', 22.00, 20.35),
    ('VR25Y-TKM-001', 115.00, 106.40),
    ('VR25Y-TKM-002', 135.00, 124.90),
    ('VR25Y-CKT-001', 78.00, 72.15),
    ('VR25Y-GRS-001', 48.00, 44.40),
    ('VR25Y-COC-001', 9.50, NULL),      -- USD only
    ('VR25Y-AKS-001', 6.00, 5.55),
    ('VR25Y-AKS-002', 12.00, 11.10),
    ('VR25Y-AKS-003', NULL, 7.90);      -- EUR only

INSERT INTO sdprc (mmitem_id, sdprcgrp_id, crn, prc, zlins_dttm)
SELECT i.id, 1, c.crn, round((c.prc * f.factor)::numeric, 2)::double precision,
       date_trunc('day', localtimestamp) - f.age + interval '9 hours'
FROM demo_price AS p
JOIN mmitem AS i ON i.code = p.code
CROSS JOIN LATERAL (VALUES ('USD', p.usd), ('EUR', p.eur)) AS c (crn, prc)
CROSS JOIN (VALUES (0.92, interval '200 days'), (1.00, interval '30 days')) AS f (factor, age)
WHERE c.prc IS NOT NULL
ON CONFLICT DO NOTHING;

-- Newer rows the price look-up ignores, and prices in other currencies.
INSERT INTO sdprc (mmitem_id, sdprcgrp_id, crn, prc, zlins_dttm)
SELECT i.id, r.grp, r.crn, r.prc, date_trunc('day', localtimestamp) - r.age
FROM (VALUES
    ('VR25Y-GML-001', 1, 'USD', 0::double precision,    interval '2 days'),   -- zero: no price
    ('VR25Y-PNT-001', 1, 'EUR', NULL,                   interval '2 days'),   -- empty: no price
    ('VR25Y-GML-001', 2, 'USD', 34.90,                  interval '1 day'),    -- retail group
    ('VR25Y-TKM-001', 2, 'EUR', 199.00,                 interval '1 day'),    -- retail group
    ('VR25Y-GML-002', 1, 'GBP', 16.80,                  interval '20 days'),
    ('VR25Y-GML-002', 1, 'TRY', 720.00,                 interval '20 days')
) AS r (code, grp, crn, prc, age)
JOIN mmitem AS i ON i.code = r.code
ON CONFLICT DO NOTHING;

COMMIT;
