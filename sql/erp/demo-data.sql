-- Demo data for the ERP stand-in: a Turkish menswear wholesaler (VARNE).
--
--   psql -v ON_ERROR_STOP=1 -d varne_v3 [-v scale=N] -f sql/erp/demo-data.sql
--
-- Load it once into a database freshly created with schema.sql.
--
-- Two kinds of rows:
--   * hand-written reference rows, always loaded whatever the scale: markets,
--     representatives, countries and customer groups; 16 customers; 14 models
--     with colours, sizes and attributes; stock; exchange rates; 21 orders
--     with their lines; book entries of 6 customers;
--   * generated bulk rows, multiplied by the scale: 8 customers, 100 orders
--     (with their lines and currency rows) and 240 book entries (with their
--     invoices) per unit of scale. scale defaults to 1; scale=0 loads only
--     the hand-written rows; scale=1000 gives about 100,000 orders.
--
-- Everything is deterministic: "random" choices come from md5 hashes of
-- fixed keys, so two loads on the same day give the same rows and the same
-- identifiers. Dates are relative to CURRENT_DATE (rates, orders and book
-- entries always end today).
--
-- Fixed codes used here (match them in the application database and in the
-- front-end):
--   markets (customer attribute 1):  IST, ANK, IZM, IHR
--   representatives (attribute 2):   T01..T04
--   countries (attribute 5):         TR, DE, IQ, GB, AZ
--   customer main groups (attr. 8):  TOPTAN, MAGAZA, BAYI, IHRACAT
--   transaction kinds (ATAtt01):     SATIS (sales invoice), IADE (sales
--                                    return), TAHSILAT (collection), CEK
--                                    (cheque), '' (none: transfers)
--   hand-written orders:             1-WS-3-00001 .. 1-WS-3-00021 (00019 is
--                                    the retail order 1-R-1-00004); the
--                                    sequence continues at 22
--   generated orders:                1-WS-2-000001 ...

\set ON_ERROR_STOP on
\if :{?scale}
\else
\set scale 1
\endif

SET search_path = dbo;
SET client_min_messages = warning;

-- A whole number >= 0, or the load stops here.
SELECT CASE WHEN (:'scale')::int >= 0 THEN (:'scale')::int
            ELSE (1 / 0) END AS scale \gset

BEGIN;

-- ---------------------------------------------------------------------------
-- Helpers (session-local)
-- ---------------------------------------------------------------------------

-- A number in [0, 1) derived from a text key.
CREATE FUNCTION pg_temp.rnd(p_key text) RETURNS double precision
LANGUAGE sql IMMUTABLE AS $$
SELECT ('x' || substr(md5(p_key), 1, 8))::bit(32)::bigint / 4294967296.0
$$;

-- A whole number in [lo, hi] derived from a text key.
CREATE FUNCTION pg_temp.rint(p_key text, lo int, hi int) RETURNS int
LANGUAGE sql IMMUTABLE AS $$
SELECT lo + floor(pg_temp.rnd(p_key) * (hi - lo + 1))::int
$$;

-- A version-4 shaped identifier derived from a text key.
CREATE FUNCTION pg_temp.uid(p_key text) RETURNS uuid
LANGUAGE sql IMMUTABLE AS $$
SELECT overlay(overlay(md5(p_key) PLACING '4' FROM 13) PLACING '8' FROM 17)::uuid
$$;

-- Code of the k-th generated customer (k from 0): GAA 0000, GAA 0001, ...
CREATE FUNCTION pg_temp.gcode(k int) RETURNS varchar
LANGUAGE sql IMMUTABLE AS $$
SELECT 'G' || chr(65 + (k / 10000 / 26) % 26) || chr(65 + (k / 10000) % 26)
           || ' ' || lpad((k % 10000)::text, 4, '0')
$$;

-- A number padded with zeros to at least p_width digits (never cut).
CREATE FUNCTION pg_temp.pad(n bigint, p_width int) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
SELECT lpad(n::text, greatest(p_width, length(n::text)), '0')
$$;

-- TRY per unit of a currency, p_days days before today (negative: future).
-- The lira loses about 0.05 % a day against the three currencies.
CREATE FUNCTION pg_temp.fx(p_currency text, p_days int) RETURNS double precision
LANGUAGE sql IMMUTABLE AS $$
SELECT CASE p_currency
         WHEN 'TRY' THEN 1.0
         ELSE round((CASE p_currency WHEN 'USD' THEN 42.60
                                     WHEN 'EUR' THEN 49.75
                                     WHEN 'GBP' THEN 57.10 END
                     * exp(-0.0005 * p_days)
                     * (1 + 0.004 * (pg_temp.rnd(p_currency || ':' || p_days) - 0.5)))::numeric, 4)::double precision
       END
$$;

-- ---------------------------------------------------------------------------
-- 1. Customer attribute codes and descriptions (type 3 = customer)
-- ---------------------------------------------------------------------------

INSERT INTO cdCurrAccAttributeDesc (CurrAccTypeCode, AttributeTypeCode, AttributeCode, LangCode, AttributeDescription) VALUES
    -- markets
    (3, 1, 'IST', 'TR', 'İSTANBUL'),
    (3, 1, 'ANK', 'TR', 'ANKARA'),
    (3, 1, 'IZM', 'TR', 'İZMİR'),
    (3, 1, 'IHR', 'TR', 'İHRACAT'),
    -- sales representatives ("Müşteri Temsilcisi"); T02 carries stray blanks
    (3, 2, 'T01', 'TR', 'AYŞE YILMAZ'),
    (3, 2, 'T02', 'TR', '  MEHMET   KAYA '),
    (3, 2, 'T03', 'TR', 'ZEYNEP DEMİR'),
    (3, 2, 'T04', 'TR', 'CAN ÖZTÜRK'),
    -- countries
    (3, 5, 'TR', 'TR', 'TÜRKİYE'),
    (3, 5, 'DE', 'TR', 'ALMANYA'),
    (3, 5, 'IQ', 'TR', 'IRAK'),
    (3, 5, 'GB', 'TR', 'BİRLEŞİK KRALLIK'),
    (3, 5, 'AZ', 'TR', 'AZERBAYCAN'),
    -- customer main groups
    (3, 8, 'TOPTAN',  'TR', 'TOPTANCI'),
    (3, 8, 'MAGAZA',  'TR', 'MAĞAZA ZİNCİRİ'),
    (3, 8, 'BAYI',    'TR', 'BAYİ'),
    (3, 8, 'IHRACAT', 'TR', 'İHRACAT MÜŞTERİSİ');

-- ---------------------------------------------------------------------------
-- 2. Customers
-- ---------------------------------------------------------------------------

CREATE TEMP TABLE demo_customer (
    code     varchar(30) PRIMARY KEY,
    name     varchar(200),
    acctype  smallint,
    company  smallint,
    blocked  boolean,
    currency varchar(10),
    market   varchar(10),   -- NULL: no attribute row at all
    rep      varchar(10),
    country  varchar(10),
    grp      varchar(10)
);

INSERT INTO demo_customer VALUES
    -- active customers, three per market
    ('IST 1001', 'ÖZDEMİR TEKSTİL LTD. ŞTİ.',    3, 1, false, 'TRY', 'IST', 'T01', 'TR', 'TOPTAN'),
    ('IST 1002', 'KARACA GİYİM A.Ş.',            3, 1, false, 'TRY', 'IST', 'T01', 'TR', 'MAGAZA'),
    ('IST 1003', 'BOĞAZİÇİ KONFEKSİYON',         3, 1, false, 'USD', 'IST', 'T02', 'TR', 'TOPTAN'),
    ('ANK 2001', 'ÇANKAYA ERKEK GİYİM',          3, 1, false, 'TRY', 'ANK', 'T03', 'TR', 'BAYI'),
    ('ANK 2002', 'KIZILAY MODA SAN. TİC. LTD.',  3, 1, false, 'EUR', 'ANK', 'T03', 'TR', 'MAGAZA'),
    ('ANK 2003', 'ŞAHİN KONFEKSİYON',            3, 1, false, 'TRY', 'ANK', 'T02', 'TR', 'BAYI'),
    ('IZM 3001', 'EGE GİYİM PAZARLAMA',          3, 1, false, 'TRY', 'IZM', 'T04', 'TR', 'TOPTAN'),
    ('IZM 3002', 'KORDON BUTİK',                 3, 1, false, 'TRY', 'IZM', 'T04', 'TR', 'MAGAZA'),
    ('IHR 4001', 'BERLIN MODE GMBH',             3, 1, false, 'EUR', 'IHR', 'T02', 'DE', 'IHRACAT'),
    ('IHR 4002', 'BAGHDAD FASHION CO.',          3, 1, false, 'USD', 'IHR', 'T02', 'IQ', 'IHRACAT'),
    ('IHR 4003', 'LONDON TAILORS LTD',           3, 1, false, 'GBP', 'IHR', 'T04', 'GB', 'IHRACAT'),
    ('IHR 4004', 'BAKU GEYIM MMC',               3, 1, false, 'USD', 'IHR', 'T01', 'AZ', 'IHRACAT'),
    -- never in the customer list: blocked, another company, a supplier
    ('IST 1099', 'KAPANMIŞ TİCARET (BLOKE)',     3, 1, true,  'TRY', 'IST', 'T01', 'TR', 'TOPTAN'),
    ('ANK 2099', 'BAŞKENT GİYİM (ŞİRKET 2)',     3, 2, false, 'TRY', 'ANK', 'T03', 'TR', 'BAYI'),
    ('TDR 0001', 'AKSU KUMAŞ SAN. A.Ş.',         1, 1, false, 'TRY', NULL,  NULL,  NULL, NULL),
    -- an active customer without any attribute row
    ('IZM 3099', 'YENİ MÜŞTERİ TEKSTİL',         3, 1, false, 'TRY', NULL,  NULL,  NULL, NULL);

-- Generated customers: codes GAA 0000, GAA 0001, ... (8 per unit of scale).
INSERT INTO demo_customer
SELECT code, name, 3, 1, false,
       CASE country WHEN 'DE' THEN 'EUR' WHEN 'GB' THEN 'GBP' WHEN 'TR' THEN
                    CASE WHEN pg_temp.rnd('gc-cur:' || k) < 0.15 THEN 'USD' ELSE 'TRY' END
                    ELSE 'USD' END,
       market,
       'T0' || pg_temp.rint('gc-rep:' || k, 1, 4),
       country,
       CASE WHEN market = 'IHR' THEN 'IHRACAT'
            ELSE (ARRAY['TOPTAN','MAGAZA','BAYI'])[pg_temp.rint('gc-grp:' || k, 1, 3)] END
FROM (
    SELECT k,
           pg_temp.gcode(k) AS code,
           (ARRAY['YILDIZ','KOÇ','AYDIN','ARSLAN','DOĞAN','KILIÇ','ÇELİK','ŞAHİN','YURT','ERDEM',
                  'POLAT','AKTAŞ','GÜNEŞ','KURT','ÖZKAN','TAŞ','BULUT','KARA','ACAR','UYSAL'])
               [pg_temp.rint('gc-name1:' || k, 1, 20)]
           || ' ' ||
           (ARRAY['TEKSTİL','GİYİM','KONFEKSİYON','MODA','GİYİM MAĞAZACILIK','ERKEK GİYİM'])
               [pg_temp.rint('gc-name2:' || k, 1, 6)]
           || ' ' ||
           (ARRAY['LTD. ŞTİ.','A.Ş.','TİC.','SAN. TİC. LTD. ŞTİ.'])
               [pg_temp.rint('gc-name3:' || k, 1, 4)] AS name,
           CASE WHEN pg_temp.rnd('gc-market:' || k) < 0.40 THEN 'IST'
                WHEN pg_temp.rnd('gc-market:' || k) < 0.60 THEN 'ANK'
                WHEN pg_temp.rnd('gc-market:' || k) < 0.80 THEN 'IZM'
                ELSE 'IHR' END AS market
    FROM generate_series(0, 8 * :scale - 1) AS k
) AS g
CROSS JOIN LATERAL (
    SELECT CASE WHEN g.market = 'IHR'
                THEN (ARRAY['DE','IQ','GB','AZ'])[pg_temp.rint('gc-country:' || g.k, 1, 4)]
                ELSE 'TR' END AS country
) AS c;

INSERT INTO cdCurrAcc (CurrAccTypeCode, CurrAccCode, CompanyCode, IsBlocked, CurrencyCode, OfficeCode, TaxNumber, CreatedDate)
SELECT acctype, code, company, blocked, currency, '101',
       lpad((pg_temp.rint('tax:' || code, 1000000, 9999999))::text, 10, '0'),
       CURRENT_DATE - 800 + pg_temp.rint('created:' || code, 0, 700)
FROM demo_customer;

INSERT INTO cdCurrAccDesc (CurrAccTypeCode, CurrAccCode, LangCode, CurrAccDescription)
SELECT acctype, code, 'TR', name FROM demo_customer;

INSERT INTO prCurrAccAttribute (CurrAccTypeCode, CurrAccCode, AttributeTypeCode, AttributeCode)
SELECT c.acctype, c.code, a.typ, a.val
FROM demo_customer AS c
CROSS JOIN LATERAL (VALUES (1::smallint, c.market), (2::smallint, c.rep),
                           (5::smallint, c.country), (8::smallint, c.grp)) AS a (typ, val)
WHERE c.market IS NOT NULL;

-- ---------------------------------------------------------------------------
-- 3-5. Models, attributes, units, lots, colours and variants
-- ---------------------------------------------------------------------------

INSERT INTO cdUnitOfMeasure (UnitOfMeasureCode, RoundDigit) VALUES
    ('AD', 0),   -- adet (piece)
    ('TK', 0),   -- takım (suit)
    ('MT', 2);   -- metre

CREATE TEMP TABLE demo_model (
    code    varchar(30) PRIMARY KEY,
    descr   varchar(200),
    a42 text, a01 text, a02 text, a41 text, a10 text, a11 text,
    a29 text, a45 text, a44 text, a38 text, a39 text,
    unit    varchar(10),
    usd     numeric,        -- wholesale unit price in USD
    vat     int,
    sizes   text[],
    blocked boolean
);

INSERT INTO demo_model VALUES
--   code             description                      42         01     02     41     10         11    29     45      44     38     39     unit  USD     VAT sizes                                              blocked
    ('VR25Y-GML-001', 'KLASİK POPLİN GÖMLEK',          'SERI',    'GML', 'KLS', 'PMK', 'VARNE',   'D1', 'K01', 'ASKI', 'YET', 'REG', 'KLS', 'AD',  18.50, 10, '{XS,S,M,L,XL,XXL}',                               false),
    ('VR25Y-GML-002', 'SLIM FIT OXFORD GÖMLEK',        'SERI',    'GML', 'SLM', 'PLE', 'VARNE',   'D2', 'K03', 'ASKI', 'YET', 'SLM', 'DAR', 'AD',  21.00, 10, '{S,M,L,XL}',                                      false),
    ('VR25Y-PNT-001', 'KLASİK KUMAŞ PANTOLON',         'SERI',    'PNT', 'KLS', 'YNP', 'VARNE',   'D1', 'K02', 'ASKI', 'YET', 'REG', 'KLS', 'AD',  24.00, 10, '{38,40,42,44,46,48,50,52,54,56}',                 false),
    ('VR25Y-PNT-002', 'SLIM FIT CHINO PANTOLON',       'SERI',    'PNT', 'CHN', 'PLE', 'VARNE',   'D2', 'K03', 'YAN',  'YET', 'SLM', 'DAR', 'AD',  22.00, 10, '{38,40,42,44,46,48,50,52}',                       false),
    ('VR25Y-TKM-001', 'YÜN KARIŞIM TAKIM ELBİSE',      'SERI',    'TKM', 'KLS', 'YNP', 'VARNE',   'D1', 'K02', 'ASKI', 'YET', 'REG', 'KLS', 'TK', 115.00, 10, '{44,46,48,50,52,54,56,58,60}',                    false),
    ('VR25Y-TKM-002', 'YELEKLİ SLIM FIT TAKIM ELBİSE', 'SERI',    'TKM', 'SLM', 'YNP', 'VARNE',   'D3', 'K02', 'ASKI', 'YET', 'SLM', 'DAR', 'TK', 135.00, 10, '{44,46,48,50,52,54,56}',                          false),
    ('VR25Y-CKT-001', 'YÜN BLAZER CEKET',              'SERI',    'CKT', 'BLZ', 'YNP', 'VARNE',   'D2', 'K02', 'ASKI', 'YET', 'SLM', 'KLS', 'AD',  78.00, 10, '{44,46,48,50,52,54,56,58,60}',                    false),
    ('VR25Y-GRS-001', 'GARSON TAKIM ELBİSE',           'SERI',    'TKM', 'GRS', 'YNP', 'VRNKIDS', 'D1', 'K02', 'ASKI', 'GRS', 'REG', 'KLS', 'TK',  48.00, 10, '{2,4,6,8,10,12,14}',                              false),
    ('VR25Y-COC-001', 'ÇOCUK POPLİN GÖMLEK',           'SERI',    'GML', 'COC', 'PMK', 'VRNKIDS', 'D1', 'K01', 'YAN',  'GRS', 'REG', 'KLS', 'AD',   9.50, 10, '{2,4,6,8,10,12,14}',                              false),
    ('VR25Y-AKS-001', 'KOL DÜĞMESİ SETİ',              'AKSESUAR','AKS', 'KDG', 'MTL', 'VARNE',   'D1', 'K05', 'KUTU', 'YET', 'STD', 'STD', 'AD',   6.00, 20, '{STD}',                                           false),
    ('VR25Y-AKS-002', 'DERİ KEMER',                    'AKSESUAR','AKS', 'KMR', 'DRI', 'VARNE',   'D2', 'K04', 'KUTU', 'YET', 'STD', 'STD', 'AD',  12.00, 20, '{90CM,100CM,110CM}',                              false),
    -- not offered: blocked / another first group / a 12-character code
    ('VR24K-GML-099', 'ESKİ SEZON GÖMLEK (BLOKE)',     'SERI',    'GML', 'KLS', 'PMK', 'VARNE',   'D3', 'K01', 'ASKI', 'YET', 'REG', 'KLS', 'AD',  15.00, 10, '{S,M,L,XL}',                                      true),
    ('VR25Y-KMP-001', 'KAMPANYA BASIC TİŞÖRT',         'KAMPANYA','TSR', 'BSC', 'PMK', 'VARNE',   'D3', 'K01', 'YAN',  'YET', 'REG', 'STD', 'AD',   5.00, 10, '{S,M,L,XL}',                                      false),
    ('VR25Y-GML-01',  'NUMUNE GÖMLEK',                 'SERI',    'GML', 'SLM', 'PLE', 'VARNE',   'D3', 'K03', 'ASKI', 'YET', 'SLM', 'DAR', 'AD',  20.00, 10, '{M,L}',                                           false);

-- Colours of each model, with the second colours (ItemDim2Code, e.g. a
-- contrast collar or a waistcoat) each colour comes in; '' = none.
CREATE TEMP TABLE demo_model_color (
    code  varchar(30),
    color varchar(10),
    dim2s text[],
    PRIMARY KEY (code, color)
);

INSERT INTO demo_model_color VALUES
    ('VR25Y-GML-001', 'BYZ',  '{""}'),
    ('VR25Y-GML-001', 'MAV',  '{""}'),
    ('VR25Y-GML-001', 'AMAV', '{""}'),
    ('VR25Y-GML-002', 'BYZ',  '{""}'),
    ('VR25Y-GML-002', 'LCV',  '{"",BYZ}'),
    ('VR25Y-PNT-001', 'LCV',  '{""}'),
    ('VR25Y-PNT-001', 'ANT',  '{""}'),
    ('VR25Y-PNT-001', 'SYH',  '{""}'),
    ('VR25Y-PNT-002', 'BEJ',  '{""}'),
    ('VR25Y-PNT-002', 'HAK',  '{""}'),
    ('VR25Y-PNT-002', 'LCV',  '{""}'),
    ('VR25Y-TKM-001', 'LCV',  '{""}'),
    ('VR25Y-TKM-001', 'ANT',  '{""}'),
    ('VR25Y-TKM-001', 'SYH',  '{""}'),
    ('VR25Y-TKM-002', 'GRI',  '{"",BRD}'),
    ('VR25Y-TKM-002', 'LCV',  '{"",GRI}'),
    ('VR25Y-CKT-001', 'LCV',  '{""}'),
    ('VR25Y-CKT-001', 'BRD',  '{""}'),
    ('VR25Y-CKT-001', 'KHV',  '{""}'),
    ('VR25Y-GRS-001', 'LCV',  '{""}'),
    ('VR25Y-GRS-001', 'SYH',  '{""}'),
    ('VR25Y-COC-001', 'BYZ',  '{""}'),
    ('VR25Y-COC-001', 'MAV',  '{""}'),
    ('VR25Y-AKS-001', '',     '{""}'),      -- colourless accessory
    ('VR25Y-AKS-002', 'SYH',  '{""}'),
    ('VR25Y-AKS-002', 'KHV',  '{""}'),
    ('VR24K-GML-099', 'BYZ',  '{""}'),
    ('VR25Y-KMP-001', 'BYZ',  '{""}'),
    ('VR25Y-KMP-001', 'SYH',  '{""}'),
    ('VR25Y-GML-01',  'BYZ',  '{""}');

INSERT INTO cdColorDesc (ColorCode, LangCode, ColorDescription) VALUES
    ('SYH',  'TR', 'SİYAH'),
    ('BYZ',  'TR', 'BEYAZ'),
    ('LCV',  'TR', 'LACİVERT'),
    ('GRI',  'TR', 'GRİ'),
    ('ANT',  'TR', 'ANTRASİT'),
    ('BEJ',  'TR', 'BEJ'),
    ('KHV',  'TR', 'KAHVERENGİ'),
    ('MAV',  'TR', 'MAVİ'),
    ('AMAV', 'TR', 'AÇIK MAVİ'),
    ('BRD',  'TR', 'BORDO'),
    ('HAK',  'TR', 'HAKİ'),
    ('KRM',  'TR', 'KREM');

INSERT INTO cdItem (ItemTypeCode, ItemCode, UnitOfMeasureCode1, IsBlocked, CreatedDate)
SELECT 1, code, unit, blocked, CURRENT_DATE - 200 FROM demo_model;

INSERT INTO cdItemDesc (ItemTypeCode, ItemCode, LangCode, ItemDescription)
SELECT 1, code, 'TR', descr FROM demo_model;

-- One default lot per model; the poplin shirt also sells in a six-piece pack.
INSERT INTO prProductLot (ItemTypeCode, ItemCode, LotCode, IsDefault)
SELECT 1, code, 'STD', true FROM demo_model
UNION ALL
SELECT 1, 'VR25Y-GML-001', 'SERI6', false;

INSERT INTO cdItemAttributeDesc (ItemTypeCode, AttributeTypeCode, AttributeCode, LangCode, AttributeDescription) VALUES
    (1, 42, 'SERI',     'TR', 'SERİ'),
    (1, 42, 'AKSESUAR', 'TR', 'AKSESUAR'),
    (1, 42, 'KAMPANYA', 'TR', 'KAMPANYA'),
    (1,  1, 'GML',      'TR', 'GÖMLEK'),
    (1,  1, 'PNT',      'TR', 'ERKEK PANTOLON'),
    (1,  1, 'TKM',      'TR', 'TAKIM ELBİSE'),
    (1,  1, 'CKT',      'TR', 'CEKET'),
    (1,  1, 'AKS',      'TR', 'AKSESUAR'),
    (1,  1, 'TSR',      'TR', 'TİŞÖRT'),
    (1,  2, 'KLS',      'TR', 'KLASİK'),
    (1,  2, 'SLM',      'TR', 'SLIM FIT'),
    (1,  2, 'CHN',      'TR', 'CHINO'),
    (1,  2, 'BLZ',      'TR', 'BLAZER'),
    (1,  2, 'GRS',      'TR', 'GARSON'),
    (1,  2, 'COC',      'TR', 'ÇOCUK'),
    (1,  2, 'KDG',      'TR', 'KOL DÜĞMESİ'),
    (1,  2, 'KMR',      'TR', 'KEMER'),
    (1,  2, 'BSC',      'TR', 'BASIC'),
    (1, 41, 'PMK',      'TR', '%100 PAMUK'),
    (1, 41, 'YNP',      'TR', '%70 YÜN %30 POLYESTER'),
    (1, 41, 'PLE',      'TR', '%97 PAMUK %3 ELASTAN'),
    (1, 41, 'DRI',      'TR', '%100 DERİ'),
    (1, 41, 'MTL',      'TR', 'METAL'),
    (1, 10, 'VARNE',    'TR', 'VARNE'),
    (1, 10, 'VRNKIDS',  'TR', 'VARNE KIDS'),
    (1, 11, 'D1',       'TR', '1. DROP'),
    (1, 11, 'D2',       'TR', '2. DROP'),
    (1, 11, 'D3',       'TR', '3. DROP'),
    (1, 29, 'K01',      'TR', 'PAMUK'),
    (1, 29, 'K02',      'TR', 'YÜN KARIŞIM'),
    (1, 29, 'K03',      'TR', 'PAMUK ELASTAN'),
    (1, 29, 'K04',      'TR', 'DERİ'),
    (1, 29, 'K05',      'TR', 'METAL'),
    (1, 45, 'ASKI',     'TR', 'ASKILI'),
    (1, 45, 'YAN',      'TR', 'YAN KATLI'),
    (1, 45, 'KUTU',     'TR', 'KUTULU'),
    (1, 44, 'YET',      'TR', 'YETİŞKİN'),
    (1, 44, 'GRS',      'TR', 'GARSON'),
    (1, 38, 'REG',      'TR', 'REGULAR FIT'),
    (1, 38, 'SLM',      'TR', 'SLIM FIT'),
    (1, 38, 'STD',      'TR', 'STANDART'),
    (1, 39, 'KLS',      'TR', 'KLASİK KESİM'),
    (1, 39, 'DAR',      'TR', 'DAR KESİM'),
    (1, 39, 'STD',      'TR', 'STANDART');

INSERT INTO prItemAttribute (ItemTypeCode, ItemCode, AttributeTypeCode, AttributeCode)
SELECT 1, m.code, a.typ, a.val
FROM demo_model AS m
CROSS JOIN LATERAL (VALUES (42::smallint, m.a42), (1::smallint, m.a01), (2::smallint, m.a02),
                           (41::smallint, m.a41), (10::smallint, m.a10), (11::smallint, m.a11),
                           (29::smallint, m.a29), (45::smallint, m.a45), (44::smallint, m.a44),
                           (38::smallint, m.a38), (39::smallint, m.a39)) AS a (typ, val);

-- Every colour x size x second colour of a model is a valid variant.
CREATE TEMP TABLE demo_variant AS
SELECT m.code, mc.color, s.size, s.size_no, d.dim2
FROM demo_model AS m
JOIN demo_model_color AS mc ON mc.code = m.code
CROSS JOIN LATERAL unnest(m.sizes) WITH ORDINALITY AS s (size, size_no)
CROSS JOIN LATERAL unnest(mc.dim2s) AS d (dim2);

INSERT INTO prItemVariant (ItemTypeCode, ItemCode, ColorCode, ItemDim1Code, ItemDim2Code, ItemDim3Code, CreatedDate)
SELECT 1, code, color, size, dim2, '', CURRENT_DATE - 200 FROM demo_variant;

-- ---------------------------------------------------------------------------
-- 6-7. Stock and picking / reserve / dispatch-order quantities
-- ---------------------------------------------------------------------------

-- Receipts and shipments in the main sales warehouse 1-0-12 for every variant
-- of the offered models; part of the variants also lie in 1-0-21 and 1-2-4.
INSERT INTO trStock (StockID, OperationDate, CompanyCode, OfficeCode, StoreTypeCode, StoreCode, WarehouseCode,
                     ItemTypeCode, ItemCode, ColorCode, ItemDim1Code, ItemDim2Code, ItemDim3Code, In_Qty1, Out_Qty1)
SELECT pg_temp.uid('stock:' || v.code || ':' || v.color || ':' || v.size || ':' || v.dim2 || ':' || w.wh || ':' || mv.kind),
       CURRENT_DATE - CASE mv.kind WHEN 'in' THEN 120 ELSE 20 END,
       1, '101', 5, '', w.wh, 1, v.code, v.color, v.size, v.dim2, '',
       CASE mv.kind WHEN 'in'  THEN q.qty_in ELSE 0 END,
       CASE mv.kind WHEN 'out' THEN q.qty_out ELSE 0 END
FROM demo_variant AS v
JOIN demo_model AS m ON m.code = v.code AND NOT m.blocked
CROSS JOIN (VALUES ('1-0-12'), ('1-0-21'), ('1-2-4')) AS w (wh)
CROSS JOIN LATERAL (
    SELECT pg_temp.rint('stock-in:' || v.code || v.color || v.size || v.dim2 || w.wh, 40, 240) AS qty_in,
           pg_temp.rint('stock-out:' || v.code || v.color || v.size || v.dim2 || w.wh, 0, 35)  AS qty_out
) AS q
CROSS JOIN (VALUES ('in'), ('out')) AS mv (kind)
WHERE w.wh = '1-0-12'
   OR pg_temp.rnd('stock-wh:' || v.code || v.color || v.size || v.dim2 || w.wh) < 0.3;

-- A movement in a warehouse that is not a sales warehouse: never counted.
INSERT INTO trStock (StockID, OperationDate, CompanyCode, OfficeCode, StoreTypeCode, StoreCode, WarehouseCode,
                     ItemTypeCode, ItemCode, ColorCode, ItemDim1Code, ItemDim2Code, ItemDim3Code, In_Qty1, Out_Qty1)
VALUES (pg_temp.uid('stock:1-0-99'), CURRENT_DATE - 30, 1, '101', 5, '', '1-0-99',
        1, 'VR25Y-GML-001', 'BYZ', 'M', '', '', 500, 0);

INSERT INTO trStockState (StockStateID, StateType, CompanyCode, OfficeCode, StoreTypeCode, StoreCode, WarehouseCode,
                          ItemTypeCode, ItemCode, ColorCode, ItemDim1Code, ItemDim2Code, ItemDim3Code, Qty1) VALUES
    (pg_temp.uid('state:1'), 'Reserve',   1, '101', 5, '', '1-0-12', 1, 'VR25Y-GML-001', 'BYZ', 'M',  '', '', 10),
    (pg_temp.uid('state:2'), 'Reserve',   1, '101', 5, '', '1-0-12', 1, 'VR25Y-PNT-001', 'LCV', '50', '', '', 4),
    (pg_temp.uid('state:3'), 'DispOrder', 1, '101', 5, '', '1-0-12', 1, 'VR25Y-PNT-001', 'LCV', '50', '', '', 6),
    (pg_temp.uid('state:4'), 'DispOrder', 1, '101', 5, '', '1-0-12', 1, 'VR25Y-GML-002', 'LCV', 'L', 'BYZ', '', 3),
    (pg_temp.uid('state:5'), 'Picking',   1, '101', 5, '', '1-0-12', 1, 'VR25Y-TKM-001', 'LCV', '50', '', '', 2),
    (pg_temp.uid('state:6'), 'Picking',   1, '101', 5, '', '1-0-12', 1, 'VR25Y-GML-001', 'BYZ', 'M',  '', '', 5),
    -- more reserved than there is stock: negative availability
    (pg_temp.uid('state:7'), 'Reserve',   1, '101', 5, '', '1-0-12', 1, 'VR25Y-AKS-001', '',    'STD', '', '', 999);

-- ---------------------------------------------------------------------------
-- 8. Exchange rates (TRY per unit)
-- ---------------------------------------------------------------------------

-- 90 days of type-6 rates up to today for USD, EUR and GBP against TRY.
INSERT INTO trExchangeRate (ExchangeTypeCode, CurrencyCode, RelationCurrencyCode, Date, Rate)
SELECT 6, c.cur, 'TRY', CURRENT_DATE - d, pg_temp.fx(c.cur, d)
FROM (VALUES ('USD'), ('EUR'), ('GBP')) AS c (cur)
CROSS JOIN generate_series(0, 89) AS d;

-- Rows every look-up must ignore:
INSERT INTO trExchangeRate (ExchangeTypeCode, CurrencyCode, RelationCurrencyCode, Date, Rate)
-- other exchange types (1 = buying, 3 = effective selling), last 10 days
SELECT 1, c.cur, 'TRY', CURRENT_DATE - d, round((pg_temp.fx(c.cur, d) * 0.985)::numeric, 4)::double precision
FROM (VALUES ('USD'), ('EUR'), ('GBP')) AS c (cur) CROSS JOIN generate_series(0, 9) AS d
UNION ALL
SELECT 3, c.cur, 'TRY', CURRENT_DATE - d, round((pg_temp.fx(c.cur, d) * 1.012)::numeric, 4)::double precision
FROM (VALUES ('USD'), ('EUR')) AS c (cur) CROSS JOIN generate_series(0, 9) AS d
UNION ALL
-- a cross rate against another relation currency
SELECT 6, 'EUR', 'USD', CURRENT_DATE - d, round((pg_temp.fx('EUR', d) / pg_temp.fx('USD', d))::numeric, 4)::double precision
FROM generate_series(0, 9) AS d
UNION ALL
-- zero rates of type 6: JPY has no usable rate at all
SELECT 6, 'JPY', 'TRY', CURRENT_DATE - d, 0
FROM generate_series(0, 2) AS d
UNION ALL
SELECT 1, 'JPY', 'TRY', CURRENT_DATE, 0.2790
UNION ALL
-- a forward rate three days ahead
SELECT 6, 'USD', 'TRY', CURRENT_DATE + 3, pg_temp.fx('USD', -3);

-- ---------------------------------------------------------------------------
-- 9-10. Orders and order lines
-- ---------------------------------------------------------------------------

-- Hand-written orders. "days" = days before today of the order date.
CREATE TEMP TABLE demo_order (
    no         int PRIMARY KEY,
    id         uuid,
    number     varchar(30),
    customer   varchar(30),
    days       int,
    currency   varchar(10),
    descr      varchar(200),
    cancelled  boolean DEFAULT false,
    closed     boolean DEFAULT false,
    ordertype  smallint DEFAULT 1,
    process    varchar(5) DEFAULT 'WS',
    username   varchar(50)
);

INSERT INTO demo_order (no, id, number, customer, days, currency, descr, cancelled, closed, ordertype, process, username) VALUES
    ( 1, '3f6c2a10-5b7e-4c1d-9a2e-000000000001', '1-WS-3-00001', 'IST 1001',  3, 'TRY', 'Sezon açılış siparişi',         false, false, 1, 'WS', 'V3-AYSE3'),
    ( 2, '3f6c2a10-5b7e-4c1d-9a2e-000000000002', '1-WS-3-00002', 'IST 1002',  5, 'TRY', 'Mağaza yenileme - kısmi sevk',  false, false, 1, 'WS', 'V3-AYSE3'),
    ( 3, '3f6c2a10-5b7e-4c1d-9a2e-000000000003', '1-WS-3-00003', 'IST 1003',  8, 'USD', 'Gömlek ve kemer siparişi',      false, false, 1, 'WS', 'V3-MEHMET2'),
    ( 4, '3f6c2a10-5b7e-4c1d-9a2e-000000000004', '1-WS-3-00004', 'ANK 2001', 10, 'TRY', 'Chino ve aksesuar',             false, false, 1, 'WS', 'V3-ZEYNEP'),
    ( 5, '3f6c2a10-5b7e-4c1d-9a2e-000000000005', '1-WS-3-00005', 'ANK 2002', 12, 'EUR', 'Paketlendi, kapanmayı bekliyor', false, false, 1, 'WS', 'V3-ZEYNEP'),
    ( 6, '3f6c2a10-5b7e-4c1d-9a2e-000000000006', '1-WS-3-00006', 'ANK 2003', 15, 'TRY', 'Garson ve çocuk koleksiyonu',   false, false, 1, 'WS', 'V3-MEHMET2'),
    ( 7, '3f6c2a10-5b7e-4c1d-9a2e-000000000007', '1-WS-3-00007', 'IZM 3001', 18, 'TRY', 'Pantolon sevk edildi',          false, false, 1, 'WS', 'V3-CAN'),
    ( 8, '3f6c2a10-5b7e-4c1d-9a2e-000000000008', '1-WS-3-00008', 'IZM 3002', 20, 'TRY', '',                              false, false, 1, 'WS', 'V3-CAN'),
    ( 9, '3f6c2a10-5b7e-4c1d-9a2e-000000000009', '1-WS-3-00009', 'IHR 4001', 22, 'EUR', 'İhracat - konteyner 1',         false, false, 1, 'WS', 'V3-MEHMET2'),
    (10, '3f6c2a10-5b7e-4c1d-9a2e-000000000010', '1-WS-3-00010', 'IHR 4002', 25, 'USD', 'İhracat - Irak sevkiyatı',      false, false, 1, 'WS', 'V3-MEHMET2'),
    (11, '3f6c2a10-5b7e-4c1d-9a2e-000000000011', '1-WS-3-00011', 'IHR 4003', 27, 'GBP', 'London order - packed',         false, false, 1, 'WS', 'V3-CAN'),
    (12, '3f6c2a10-5b7e-4c1d-9a2e-000000000012', '1-WS-3-00012', 'IHR 4004', 30, 'USD', 'Bakü çocuk koleksiyonu',        false, false, 1, 'WS', 'V3-AYSE3'),
    (13, '3f6c2a10-5b7e-4c1d-9a2e-000000000013', '1-WS-3-00013', 'IST 1001', 33, 'TRY', 'Takım ve chino',                false, false, 1, 'WS', 'V3-AYSE3'),
    (14, '3f6c2a10-5b7e-4c1d-9a2e-000000000014', '1-WS-3-00014', 'ANK 2001', 36, 'TRY', 'Numune - bedelsiz',             false, false, 1, 'WS', 'V3-ZEYNEP'),
    (15, '3f6c2a10-5b7e-4c1d-9a2e-000000000015', '1-WS-3-00015', 'IZM 3001', 40, 'EUR', 'Euro fiyatlı ek sipariş',       false, false, 1, 'WS', 'V3-CAN'),
    -- never listed: cancelled, closed, order type 2, retail process
    (16, '3f6c2a10-5b7e-4c1d-9a2e-000000000016', '1-WS-3-00016', 'IST 1002', 45, 'TRY', 'İptal edildi',                  true,  false, 1, 'WS', 'V3-AYSE3'),
    (17, '3f6c2a10-5b7e-4c1d-9a2e-000000000017', '1-WS-3-00017', 'ANK 2003', 60, 'TRY', 'Tamamlandı',                    false, true,  1, 'WS', 'V3-MEHMET2'),
    (18, '3f6c2a10-5b7e-4c1d-9a2e-000000000018', '1-WS-3-00018', 'IZM 3002', 14, 'TRY', 'Proforma (tip 2)',              false, false, 2, 'WS', 'V3-CAN'),
    (19, '3f6c2a10-5b7e-4c1d-9a2e-000000000019', '1-R-1-00004',  'IST 1001',  9, 'TRY', 'Perakende siparişi',            false, false, 1, 'R',  'V3-AYSE3'),
    -- a header without lines, and an order of a customer without attributes
    (20, '3f6c2a10-5b7e-4c1d-9a2e-000000000020', '1-WS-3-00020', 'IHR 4001',  2, 'EUR', 'Satırlar henüz girilmedi',      false, false, 1, 'WS', 'V3-MEHMET2'),
    (21, '3f6c2a10-5b7e-4c1d-9a2e-000000000021', '1-WS-3-00021', 'IZM 3099',  6, 'TRY', 'Yeni müşteri ilk sipariş',      false, false, 1, 'WS', 'V3-CAN');

-- Line groups of the hand-written orders: one model and colour (and second
-- colour) in a run of sizes, the same quantity per size. "closed" marks the
-- group's lines packed (IsClosed = true).
CREATE TEMP TABLE demo_order_group (
    no         int,
    grp        int,
    model      varchar(30),
    color      varchar(10),
    dim2       varchar(10),
    sizes      text[],
    qty        int,
    closed     boolean,
    ldis       int,
    note       varchar(200),
    special    varchar(20),    -- 'free': price 0; 'no-currency': no currency rows
    PRIMARY KEY (no, grp)
);

INSERT INTO demo_order_group (no, grp, model, color, dim2, sizes, qty, closed, ldis, note, special) VALUES
    ( 1, 1, 'VR25Y-GML-001', 'BYZ',  '',    '{S,M,L,XL,XXL}',        6, false,  0, 'Seri beden',          NULL),
    ( 1, 2, 'VR25Y-PNT-001', 'LCV',  '',    '{46,48,50,52}',         4, false,  0, '',                    NULL),
    ( 2, 1, 'VR25Y-TKM-001', 'LCV',  '',    '{46,48,50,52,54}',      2, true,   0, 'Paketlendi',          NULL),
    ( 2, 2, 'VR25Y-CKT-001', 'BRD',  '',    '{48,50,52}',            3, false,  0, '',                    NULL),
    ( 3, 1, 'VR25Y-GML-002', 'LCV',  '',    '{S,M,L,XL}',           12, false,  0, '',                    NULL),
    ( 3, 2, 'VR25Y-GML-002', 'LCV',  'BYZ', '{M,L}',                 6, false,  0, 'Beyaz yaka',          NULL),
    ( 3, 3, 'VR25Y-AKS-002', 'SYH',  '',    '{90CM,100CM}',         10, false,  0, '',                    NULL),
    ( 4, 1, 'VR25Y-PNT-002', 'BEJ',  '',    '{44,46,48,50}',         5, true,   0, 'Paketlendi',          NULL),
    ( 4, 2, 'VR25Y-AKS-001', '',     '',    '{STD}',                20, false,  0, 'Fiyat sonra girilecek', 'no-currency'),
    ( 5, 1, 'VR25Y-GML-001', 'MAV',  '',    '{S,M,L,XL}',            8, true,   0, '',                    NULL),
    ( 5, 2, 'VR25Y-TKM-002', 'GRI',  'BRD', '{46,48,50,52}',         2, true,   0, 'Bordo yelek',         NULL),
    ( 6, 1, 'VR25Y-GRS-001', 'LCV',  '',    '{4,6,8,10,12}',         3, false,  0, '',                    NULL),
    ( 6, 2, 'VR25Y-COC-001', 'BYZ',  '',    '{4,6,8,10}',            6, false,  0, '',                    NULL),
    ( 7, 1, 'VR25Y-PNT-001', 'ANT',  '',    '{48,50,52,54}',         4, true,   0, 'Sevk edildi',         NULL),
    ( 7, 2, 'VR25Y-GML-001', 'AMAV', '',    '{M,L,XL}',              6, false,  0, '',                    NULL),
    ( 7, 3, 'VR25Y-AKS-002', 'KHV',  '',    '{100CM,110CM}',         5, false,  5, '%5 iskonto',          NULL),
    ( 8, 1, 'VR25Y-CKT-001', 'LCV',  '',    '{46,48,50}',            2, false,  0, '',                    NULL),
    ( 8, 2, 'VR25Y-TKM-001', 'ANT',  '',    '{48,50}',               1, false,  0, '',                    NULL),
    ( 9, 1, 'VR25Y-TKM-001', 'SYH',  '',    '{46,48,50,52,54,56}',  10, false,  0, '',                    NULL),
    ( 9, 2, 'VR25Y-TKM-002', 'LCV',  '',    '{46,48,50,52}',         6, false, 10, '%10 ihracat iskontosu', NULL),
    (10, 1, 'VR25Y-GML-001', 'BYZ',  '',    '{S,M,L,XL,XXL}',       24, false,  0, '',                    NULL),
    (10, 2, 'VR25Y-GML-002', 'BYZ',  '',    '{S,M,L,XL}',           24, false,  0, '',                    NULL),
    (10, 3, 'VR25Y-PNT-002', 'HAK',  '',    '{40,42,44,46,48}',     12, false,  0, '',                    NULL),
    (11, 1, 'VR25Y-CKT-001', 'KHV',  '',    '{48,50,52,54,56}',      4, true,   0, '',                    NULL),
    (11, 2, 'VR25Y-PNT-001', 'SYH',  '',    '{46,48,50,52}',         6, true,   0, '',                    NULL),
    (12, 1, 'VR25Y-GRS-001', 'SYH',  '',    '{2,4,6,8,10,12,14}',    5, false,  0, '',                    NULL),
    (12, 2, 'VR25Y-COC-001', 'MAV',  '',    '{2,4,6,8}',            10, false,  0, '',                    NULL),
    (13, 1, 'VR25Y-TKM-002', 'GRI',  '',    '{46,48,50}',            3, true,   0, 'Paketlendi',          NULL),
    (13, 2, 'VR25Y-PNT-002', 'LCV',  '',    '{40,42,44,46}',         5, false,  0, '',                    NULL),
    (14, 1, 'VR25Y-AKS-001', '',     '',    '{STD}',                50, true,   0, 'Numune, bedelsiz',    'free'),
    (14, 2, 'VR25Y-GML-002', 'BYZ',  '',    '{M,L}',                 1, true,   0, 'Numune, bedelsiz',    'free'),
    (15, 1, 'VR25Y-GML-001', 'BYZ',  '',    '{M,L}',                 3, false,  0, '',                    NULL),
    (16, 1, 'VR25Y-GML-001', 'MAV',  '',    '{M,L}',                 5, false,  0, '',                    NULL),
    (17, 1, 'VR25Y-PNT-001', 'LCV',  '',    '{48,50,52}',            4, true,   0, '',                    NULL),
    (18, 1, 'VR25Y-TKM-001', 'LCV',  '',    '{50}',                  1, false,  0, '',                    NULL),
    (19, 1, 'VR25Y-GML-001', 'BYZ',  '',    '{L}',                   1, false,  0, '',                    NULL),
    (21, 1, 'VR25Y-PNT-002', 'BEJ',  '',    '{44,46,48}',            2, false,  0, '',                    NULL);


-- Generated orders over the generated customers: 1-WS-2-000001, ... Most
-- older orders are closed; recent ones are mostly open, some partly packed.
INSERT INTO demo_order (no, id, number, customer, days, currency, descr, cancelled, closed, ordertype, process, username)
SELECT 1000 + g.n,
       pg_temp.uid('order:' || g.n),
       '1-WS-2-' || pg_temp.pad(g.n, 6),
       c.code,
       g.days,
       c.currency,
       (ARRAY['', '', 'Sezon siparişi', 'Ek sipariş', 'Acil sevk', 'Fuar siparişi', 'Telefonla alındı'])
           [pg_temp.rint('go-descr:' || g.n, 1, 7)],
       pg_temp.rnd('go-cancel:' || g.n) < 0.02,
       CASE WHEN g.days > 45 THEN pg_temp.rnd('go-closed:' || g.n) < 0.95
            ELSE pg_temp.rnd('go-closed:' || g.n) < 0.25 END,
       1, 'WS',
       'V3-' || (ARRAY['AYSE3', 'MEHMET2', 'ZEYNEP', 'CAN'])[pg_temp.rint('go-user:' || g.n, 1, 4)]
FROM (
    SELECT n,
           floor(365 * power(pg_temp.rnd('go-days:' || n), 1.6))::int AS days,
           floor(pg_temp.rnd('go-cust:' || n) * 8 * :scale)::int AS k
    FROM generate_series(1, 100 * :scale) AS n
) AS g
JOIN demo_customer AS c ON c.code = pg_temp.gcode(g.k);

-- (model, colour, second colour) combinations of the offered models, for the
-- generated lines and invoices.
CREATE TEMP TABLE demo_combo AS
SELECT (row_number() OVER (ORDER BY mc.code, mc.color, d.dim2) - 1)::int AS ci,
       mc.code, mc.color, d.dim2, m.sizes
FROM demo_model_color AS mc
JOIN demo_model AS m ON m.code = mc.code
CROSS JOIN LATERAL unnest(mc.dim2s) AS d (dim2)
WHERE NOT m.blocked AND m.a42 IN ('SERI', 'AKSESUAR') AND length(m.code) = 13;

SELECT count(*) AS ncombo FROM demo_combo \gset

-- Generated line groups: 1-3 model/colour combinations per order, each in a
-- run of 3-5 consecutive sizes.
INSERT INTO demo_order_group (no, grp, model, color, dim2, sizes, qty, closed, ldis, note, special)
SELECT o.no, g.grp, c.code, c.color, c.dim2,
       c.sizes[r.start : r.start + r.len - 1],
       pg_temp.rint('gl-qty:' || o.no || ':' || g.grp, 1, 12),
       o.closed OR (NOT o.cancelled AND pg_temp.rnd('gl-closed:' || o.no || ':' || g.grp) < 0.3),
       CASE WHEN pg_temp.rnd('gl-ldis:' || o.no || ':' || g.grp) < 0.1 THEN 5 ELSE 0 END,
       '', NULL
FROM demo_order AS o
CROSS JOIN LATERAL generate_series(1, pg_temp.rint('gl-groups:' || o.no, 1, 3)) AS g (grp)
JOIN demo_combo AS c
  ON c.ci = (pg_temp.rint('gl-combo:' || o.no, 0, :ncombo - 1) + (g.grp - 1) * 7) % :ncombo
CROSS JOIN LATERAL (
    SELECT least(pg_temp.rint('gl-len:' || o.no || ':' || g.grp, 3, 5), cardinality(c.sizes)) AS len
) AS l
CROSS JOIN LATERAL (
    SELECT pg_temp.rint('gl-start:' || o.no || ':' || g.grp, 1, cardinality(c.sizes) - l.len + 1) AS start,
           l.len
) AS r
WHERE o.no > 1000;

-- One line per size of each group, numbered 1..n within the order.
CREATE TEMP TABLE demo_line AS
SELECT o.no, o.id AS header_id, o.number, o.days, o.currency, o.username,
       g.grp, g.model, g.color, g.dim2, s.size, g.qty, g.closed, g.ldis, g.note, g.special,
       m.usd, m.vat,
       (row_number() OVER (PARTITION BY o.no ORDER BY g.grp, s.size_no))::int AS sortorder
FROM demo_order_group AS g
JOIN demo_order AS o ON o.no = g.no
JOIN demo_model AS m ON m.code = g.model
CROSS JOIN LATERAL unnest(g.sizes) WITH ORDINALITY AS s (size, size_no);

ALTER TABLE demo_line ADD COLUMN line_id uuid;
UPDATE demo_line SET line_id = pg_temp.uid('line:' || number || ':' || sortorder);

-- Headers, filled like the service's order writer fills them: defaults for
-- the codes, '' for unused texts, NULL for unused identifiers.
INSERT INTO trOrderHeader (
    OrderHeaderID, OrderTypeCode, ProcessCode, OrderNumber, IsCancelOrder, OrderDate, OrderTime,
    DocumentNumber, PaymentTerm, AverageDueDate, Description, InternalDescription, CurrAccTypeCode,
    CurrAccCode, SubCurrAccID, ContactID, ShipmentMethodCode, ShippingPostalAddressID,
    BillingPostalAddressID, GuarantorContactID, GuarantorContactID2, RoundsmanCode,
    DeliveryCompanyCode, TaxTypeCode, WithHoldingTaxTypeCode, DOVCode, TaxExemptionCode, CompanyCode,
    OfficeCode, StoreTypeCode, StoreCode, POSTerminalID, WarehouseCode, ToWarehouseCode,
    OrdererCompanyCode, OrdererOfficeCode, OrdererStoreCode, GLTypeCode, DocCurrencyCode,
    LocalCurrencyCode, ExchangeRate, TDisRate1, TDisRate2, TDisRate3, TDisRate4, TDisRate5,
    DiscountReasonCode, SurplusOrderQtyToleranceRate, ImportFileNumber, ExportFileNumber,
    IncotermCode1, IncotermCode2, LettersOfCreditNumber, PaymentMethodCode, IsInclutedVat,
    IsCreditSale, IsCreditableConfirmed, CreditableConfirmedUser, CreditableConfirmedDate,
    IsSalesViaInternet, IsSuspended, IsCompleted, IsPrinted, IsLocked, UserLocked, IsClosed,
    ApplicationCode, ApplicationID, CreatedUserName, CreatedDate, LastUpdatedUserName,
    LastUpdatedDate, IsProposalBased)
SELECT o.id, o.ordertype, o.process, o.number, o.cancelled, CURRENT_DATE - o.days, t.created::time,
       '', 0, CURRENT_DATE - o.days + 60, o.descr, '', 3,
       o.customer, NULL, NULL, '', NULL,
       NULL, NULL, NULL, '',
       '', 0, '', '', 0, 1,
       '101', 5, '', 0, '1-0-12', '',
       1, '101', '', '', o.currency,
       'TRY', pg_temp.fx(o.currency, o.days), 0, 0, 0, 0, 0,
       0, 0, '', '',
       CASE WHEN c.market = 'IHR' THEN 'FOB' ELSE '' END, '', '', '', false,
       true, true, o.username, t.created + interval '25 minutes',
       false, false, false, false, false, false, o.closed,
       'Order', NULL, o.username, t.created, o.username,
       CASE WHEN o.closed OR o.cancelled THEN t.created + interval '9 days' ELSE t.created END, false
FROM demo_order AS o
JOIN demo_customer AS c ON c.code = o.customer
CROSS JOIN LATERAL (
    SELECT (CURRENT_DATE - o.days) + time '09:00'
           + pg_temp.rint('created:' || o.number, 0, 480) * interval '1 minute' AS created
) AS t;

-- Lines. Unit prices follow the model's USD price converted at the order
-- date's rates; TRY lines carry rate 1.
INSERT INTO trOrderLine (
    OrderLineID, OrderHeaderID, SortOrder, ItemTypeCode, ItemCode, ColorCode, ItemDim1Code,
    ItemDim2Code, ItemDim3Code, Qty1, Qty2, CancelQty1, CancelQty2, OrderCancelReasonCode,
    UsedBarcode, CostCenterCode, VatCode, WithHoldingTaxTypeCode, DOVCode, DeliveryDate,
    PlannedDateOfLading, LineDescription, VatRate, PCTCode, PCTRate, LDisRate1, LDisRate2,
    LDisRate3, LDisRate4, LDisRate5, SurplusOrderQtyToleranceRate, DocCurrencyCode,
    PriceCurrencyCode, PriceExchangeRate, Price, BaseProcessCode, BaseOrderNumber,
    BaseCustomerTypeCode, BaseCustomerCode, BaseSubCurrAccID, BaseStoreCode, IsClosed,
    CreatedUserName, CreatedDate, LastUpdatedUserName, LastUpdatedDate)
SELECT l.line_id, l.header_id, l.sortorder, 1, l.model, l.color, l.size,
       l.dim2, '', l.qty, 0, 0, 0, '',
       '', '', '', '', '', CURRENT_DATE - l.days + 21 + 7 * (l.grp - 1),
       CURRENT_DATE - l.days + 14, l.note, l.vat, '%0', 0, l.ldis, 0,
       0, 0, 0, 0, l.currency,
       l.currency, pg_temp.fx(l.currency, l.days),
       CASE WHEN l.special = 'free' THEN 0
            ELSE round((l.usd * pg_temp.fx('USD', l.days) / pg_temp.fx(l.currency, l.days))::numeric, 2) END,
       '', '',
       NULL, '', NULL, '', l.closed,
       h.CreatedUserName, h.CreatedDate, h.LastUpdatedUserName, h.LastUpdatedDate
FROM demo_line AS l
JOIN trOrderHeader AS h ON h.OrderHeaderID = l.header_id;

-- ---------------------------------------------------------------------------
-- 11. Line currency rows, computed as the order writer computes them: the
-- document-currency row, and for a foreign currency a 'TRY' row with the
-- amounts times the rate. The 'no-currency' line of 1-WS-3-00004 has none.
-- ---------------------------------------------------------------------------

INSERT INTO trOrderLineCurrency (
    OrderLineID, CurrencyCode, RelationCurrencyCode, ExchangeRate, PriceVI, AmountVI, Price, Amount,
    LDiscount1, TDiscount1, TaxBase, Pct, Vat, VatDeducation, NetAmount, CreatedUserName, CreatedDate)
SELECT a.OrderLineID, r.currency, a.cur, a.rate,
       a.price_vi * r.factor, a.amount_vi * r.factor, a.price * r.factor, a.amount_base * r.factor,
       a.ldis, 0, a.tax_base * r.factor, 0, a.vat * r.factor, 0, a.net * r.factor,
       a.CreatedUserName, a.CreatedDate
FROM (
    SELECT b.*,
           b.tax_base + b.vat AS net,
           b.tax_base + b.vat AS amount_vi,
           CASE WHEN b.qty > 0 THEN (b.tax_base + b.vat) / b.qty ELSE b.price END AS price_vi
    FROM (
        SELECT x.*,
               x.amount_base * (1 - x.ldis / 100) AS tax_base,
               x.vat_rate * x.amount_base * (1 - x.ldis / 100) / 100 AS vat
        FROM (
            SELECT ol.OrderLineID,
                   ol.DocCurrencyCode AS cur,
                   CASE WHEN ol.PriceExchangeRate > 0 THEN ol.PriceExchangeRate ELSE 1 END AS rate,
                   ol.Price::double precision AS price,
                   ol.Qty1 AS qty,
                   ol.Price::double precision * ol.Qty1 AS amount_base,
                   ol.LDisRate1 AS ldis,
                   ol.VatRate AS vat_rate,
                   ol.CreatedUserName, ol.CreatedDate
            FROM trOrderLine AS ol
            JOIN demo_line AS dl ON dl.line_id = ol.OrderLineID
            WHERE dl.special IS DISTINCT FROM 'no-currency'
        ) AS x
    ) AS b
) AS a
CROSS JOIN LATERAL (
    SELECT a.cur AS currency, 1.0::double precision AS factor
    UNION ALL
    SELECT 'TRY', a.rate WHERE a.cur <> 'TRY'
) AS r;

-- The order-number sequence continues above the hand-written 1-WS-3 numbers.
SELECT setval('dbo.seq_ordernumber_ws', 21) AS seq_value \gset

-- ---------------------------------------------------------------------------
-- 13-15. Book entries, their currency rows and transaction kinds, invoices
-- ---------------------------------------------------------------------------

-- Which accounts have a book: six hand-picked customers and every generated
-- one; entries are in TRY or in the account's foreign currency.
CREATE TEMP TABLE demo_book_plan (
    customer varchar(30) PRIMARY KEY,
    foreign_currency varchar(10),
    entries int
);

INSERT INTO demo_book_plan VALUES
    ('IST 1001', 'USD', 30),
    ('IST 1003', 'USD', 24),
    ('ANK 2002', 'EUR', 28),
    ('IZM 3001', 'EUR', 22),
    ('IHR 4001', 'EUR', 36),
    ('IHR 4003', 'GBP', 40);

INSERT INTO demo_book_plan
SELECT code, CASE WHEN currency = 'TRY' THEN 'USD' ELSE currency END, 30
FROM demo_customer
WHERE code LIKE 'G__ ____';

CREATE TEMP TABLE demo_book AS
SELECT e.*,
       pg_temp.uid('book:' || e.customer || ':' || e.k) AS book_id,
       CASE e.kind WHEN 'SATIS'    THEN '1-WS-7-'
                   WHEN 'IADE'     THEN '1-WR-7-'
                   WHEN 'TAHSILAT' THEN 'TH-'
                   WHEN 'CEK'      THEN 'CK-'
                   ELSE 'VR-' END || pg_temp.pad(e.seq, 7) AS ref_number
FROM (
    SELECT p.customer, k,
           row_number() OVER (ORDER BY p.customer, k) AS seq,
           pg_temp.rint('bk-days:' || p.customer || ':' || k, 0, 400) AS days,
           CASE WHEN pg_temp.rnd('bk-cur:' || p.customer || ':' || k) < 0.5 THEN p.foreign_currency
                ELSE 'TRY' END AS currency,
           CASE WHEN pg_temp.rnd('bk-kind:' || p.customer || ':' || k) < 0.45 THEN 'SATIS'
                WHEN pg_temp.rnd('bk-kind:' || p.customer || ':' || k) < 0.48 THEN 'IADE'
                WHEN pg_temp.rnd('bk-kind:' || p.customer || ':' || k) < 0.80 THEN 'TAHSILAT'
                WHEN pg_temp.rnd('bk-kind:' || p.customer || ':' || k) < 0.93 THEN 'CEK'
                ELSE '' END AS kind
    FROM demo_book_plan AS p
    CROSS JOIN LATERAL generate_series(1, p.entries) AS k
) AS e;

-- The hand-written accounts each get one sales return at least.
UPDATE demo_book SET kind = 'IADE', ref_number = '1-WR-7-' || pg_temp.pad(seq, 7)
WHERE k = 3 AND customer NOT LIKE 'G__ ____';

-- Invoices for the sales and return entries: 2-6 lines (returns 1-2, with
-- negative quantities and prices).
INSERT INTO trInvoiceHeader (InvoiceHeaderID, InvoiceNumber, InvoiceDate, IsReturn, CurrAccTypeCode,
                             CurrAccCode, DocCurrencyCode, CurrAccBookID)
SELECT pg_temp.uid('invoice:' || b.ref_number), b.ref_number, CURRENT_DATE - b.days, b.kind = 'IADE', 3,
       b.customer, b.currency, b.book_id
FROM demo_book AS b
WHERE b.kind IN ('SATIS', 'IADE');

INSERT INTO trInvoiceLine (InvoiceLineID, InvoiceHeaderID, SortOrder, ItemTypeCode, ItemCode, ColorCode,
                           ItemDim1Code, ItemDim2Code, Qty1, Price, OrderLineID)
SELECT pg_temp.uid('invoice-line:' || b.ref_number || ':' || j),
       pg_temp.uid('invoice:' || b.ref_number), j, 1, c.code, c.color,
       c.sizes[pg_temp.rint('il-size:' || b.ref_number || ':' || j, 1, cardinality(c.sizes))],
       c.dim2,
       s.sign * CASE WHEN b.kind = 'IADE' THEN pg_temp.rint('il-qty:' || b.ref_number || ':' || j, 1, 6)
                     ELSE pg_temp.rint('il-qty:' || b.ref_number || ':' || j, 2, 24) END,
       s.sign * round((m.usd * pg_temp.fx('USD', b.days) / pg_temp.fx(b.currency, b.days))::numeric, 2),
       NULL
FROM demo_book AS b
CROSS JOIN LATERAL (SELECT CASE WHEN b.kind = 'IADE' THEN -1 ELSE 1 END AS sign) AS s
CROSS JOIN LATERAL generate_series(1, CASE WHEN b.kind = 'IADE' THEN pg_temp.rint('il-n:' || b.ref_number, 1, 2)
                                           ELSE pg_temp.rint('il-n:' || b.ref_number, 2, 6) END) AS j
JOIN demo_combo AS c
  ON c.ci = (pg_temp.rint('il-combo:' || b.ref_number, 0, :ncombo - 1) + (j - 1) * 5) % :ncombo
JOIN demo_model AS m ON m.code = c.code
WHERE b.kind IN ('SATIS', 'IADE');

-- A partial invoice of the open order 1-WS-3-00001: its first two lines are
-- invoiced (order lines that may no longer be changed or deleted).
INSERT INTO demo_book (customer, k, seq, days, currency, kind, book_id, ref_number)
VALUES ('IST 1001', 0, 0, 1, 'TRY', 'SATIS', pg_temp.uid('book:IST 1001:partial-invoice'), '1-WS-8-0000001');

INSERT INTO trInvoiceHeader (InvoiceHeaderID, InvoiceNumber, InvoiceDate, IsReturn, CurrAccTypeCode,
                             CurrAccCode, DocCurrencyCode, CurrAccBookID)
VALUES (pg_temp.uid('invoice:1-WS-8-0000001'), '1-WS-8-0000001', CURRENT_DATE - 1, false, 3,
        'IST 1001', 'TRY', pg_temp.uid('book:IST 1001:partial-invoice'));

INSERT INTO trInvoiceLine (InvoiceLineID, InvoiceHeaderID, SortOrder, ItemTypeCode, ItemCode, ColorCode,
                           ItemDim1Code, ItemDim2Code, Qty1, Price, OrderLineID)
SELECT pg_temp.uid('invoice-line:1-WS-8-0000001:' || ol.SortOrder), pg_temp.uid('invoice:1-WS-8-0000001'),
       ol.SortOrder, 1, ol.ItemCode, ol.ColorCode, ol.ItemDim1Code, ol.ItemDim2Code, ol.Qty1, ol.Price,
       ol.OrderLineID
FROM trOrderLine AS ol
JOIN trOrderHeader AS oh ON oh.OrderHeaderID = ol.OrderHeaderID
WHERE oh.OrderNumber = '1-WS-3-00001' AND ol.SortOrder IN (1, 2);

-- The entries themselves. An invoice's amount is its lines with VAT; other
-- entries are payments of 300-6000 USD worth in their currency.
INSERT INTO trCurrAccBook (CurrAccBookID, CurrAccTypeCode, CurrAccCode, DocumentDate, DueDate, RefNumber,
                           BaseApplicationCode, LineDescription, DocCurrencyCode, CreatedDate)
SELECT b.book_id, 3, b.customer, CURRENT_DATE - b.days,
       CURRENT_DATE - b.days + CASE b.kind WHEN 'SATIS' THEN 60 WHEN 'CEK' THEN 90 ELSE 0 END,
       b.ref_number,
       CASE b.kind WHEN 'SATIS' THEN 'Invoice' WHEN 'IADE' THEN 'Invoice' WHEN 'TAHSILAT' THEN 'Payment'
                   WHEN 'CEK' THEN 'Cheque' ELSE 'CurrAccVirement' END,
       CASE b.kind WHEN 'SATIS' THEN 'Toptan satış faturası'
                   WHEN 'IADE' THEN 'Satış iade faturası'
                   WHEN 'TAHSILAT' THEN (ARRAY['Havale ile tahsilat', 'Nakit tahsilat', 'EFT tahsilatı'])
                                            [pg_temp.rint('bk-desc:' || b.ref_number, 1, 3)]
                   WHEN 'CEK' THEN 'Müşteri çeki - portföy'
                   ELSE 'Cari virman' END,
       b.currency,
       (CURRENT_DATE - b.days) + time '10:00'
FROM demo_book AS b;

INSERT INTO trCurrAccBookCurrency (CurrAccBookID, CurrencyCode, ExchangeRate, Debit, Credit)
SELECT b.book_id, b.currency, pg_temp.fx(b.currency, b.days),
       CASE WHEN b.kind = 'SATIS' OR (b.kind = '' AND pg_temp.rnd('bk-dir:' || b.ref_number) < 0.5)
            THEN amt.amount ELSE 0 END,
       CASE WHEN b.kind = 'SATIS' OR (b.kind = '' AND pg_temp.rnd('bk-dir:' || b.ref_number) < 0.5)
            THEN 0 ELSE amt.amount END
FROM demo_book AS b
LEFT JOIN (
    SELECT ih.CurrAccBookID, abs(round(sum(il.Qty1 * il.Price::double precision * (1 + m.vat / 100.0))::numeric, 2)) AS invoice_amount
    FROM trInvoiceHeader AS ih
    JOIN trInvoiceLine AS il ON il.InvoiceHeaderID = ih.InvoiceHeaderID
    JOIN demo_model AS m ON m.code = il.ItemCode
    GROUP BY ih.CurrAccBookID
) AS inv ON inv.CurrAccBookID = b.book_id
CROSS JOIN LATERAL (
    SELECT COALESCE(inv.invoice_amount,
                    round((pg_temp.rint('bk-amount:' || b.ref_number, 300, 6000)
                           * pg_temp.fx('USD', b.days) / pg_temp.fx(b.currency, b.days))::numeric, 0)) AS amount
) AS amt;

-- Exactly one transaction kind per entry ('' for transfers).
INSERT INTO trCurrAccBookATAttribute (CurrAccBookID, AttributeTypeCode, AttributeCode)
SELECT book_id, 1, kind FROM demo_book;

COMMIT;

ANALYZE;

-- What was loaded.
SELECT :scale AS scale,
       (SELECT count(*) FROM cdCurrAcc)           AS accounts,
       (SELECT count(*) FROM trOrderHeader)       AS orders,
       (SELECT count(*) FROM trOrderLine)         AS order_lines,
       (SELECT count(*) FROM trOrderLineCurrency) AS line_currency_rows,
       (SELECT count(*) FROM trCurrAccBook)       AS book_entries,
       (SELECT count(*) FROM trInvoiceLine)       AS invoice_lines;
