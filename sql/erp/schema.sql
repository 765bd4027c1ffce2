-- PostgreSQL 15 stand-in for the ERP database VARNE_V3 (Nebim V3 on SQL Server).
--
-- Holds every ERP object the service reads or writes: the order tables it
-- writes, the product, stock, account and book tables it reads, the views
-- and functions the ERP provides, and the order-number sequence.
--
-- Loading (into a fresh, empty database; the script is not idempotent):
--
--   psql -h HOST -p PORT -U postgres -v ON_ERROR_STOP=1 -d postgres \
--        -c "CREATE DATABASE varne_v3 ENCODING 'UTF8' TEMPLATE template0"
--   psql -h HOST -p PORT -U postgres -v ON_ERROR_STOP=1 -d varne_v3 -f sql/erp/schema.sql
--   psql -h HOST -p PORT -U postgres -v ON_ERROR_STOP=1 -d varne_v3 -v scale=1 -f sql/erp/demo-data.sql
--
-- (scale is optional and defaults to 1; scale=1000 gives about 100,000 orders.)
--
-- Naming: every object and column is created UNQUOTED, so the names fold to
-- lower case and the CamelCase names of the T-SQL statements match them
-- (trOrderHeader = trorderheader). Never quote these names. The script sets
-- search_path = dbo on the database, so statements may name objects with
-- "dbo." or without a schema. Three-part names (VARNE_V3.dbo.x) resolve only
-- while the current database is named varne_v3.
--
-- Type choices:
--   uniqueidentifier -> uuid. SQL Server prints identifiers in upper case;
--                       statements that cast an id to text use upper(id::text).
--   bit              -> boolean. Bound flags may be sent as true/false, t/f or
--                       1/0; they read back as t/f. Statements write bit tests
--                       as "= false", "COALESCE(x, false)" and so on.
--   nvarchar(n)      -> varchar(n). Codes are stored upper case without
--                       trailing blanks; comparisons are case-sensitive here,
--                       unlike the ERP's case-insensitive collation.
--   money            -> numeric(19,4) (prices, amounts, debits, credits):
--                       four decimals, as SQL Server's money.
--   float            -> double precision (quantities, exchange rates,
--                       discount and VAT percentages).
--   date / time / datetime -> date / time / timestamp (without time zone).
--
-- Every column the service does not always write is nullable; the order
-- writers bind NULL into dates, times and identifiers.

\set ON_ERROR_STOP on

CREATE SCHEMA dbo;

-- Unqualified names (trOrderHeader, AllExchangeRates, ...) resolve in dbo for
-- every later session on this database, and for the rest of this script.
DO $$
BEGIN
    EXECUTE format('ALTER DATABASE %I SET search_path = dbo', current_database());
END
$$;
SET search_path = dbo;

-- Accent folding for the order-list search (lower(unaccent(x)) LIKE ...).
CREATE EXTENSION unaccent SCHEMA dbo;

-- ---------------------------------------------------------------------------
-- Orders (written by the service)
-- ---------------------------------------------------------------------------

CREATE TABLE dbo.trOrderHeader (
    OrderHeaderID                uuid         NOT NULL,
    OrderTypeCode                smallint,
    ProcessCode                  varchar(5),
    OrderNumber                  varchar(30),
    IsCancelOrder                boolean      DEFAULT false,
    OrderDate                    date,
    OrderTime                    time,
    DocumentNumber               varchar(30),
    PaymentTerm                  smallint,
    AverageDueDate               date,
    Description                  varchar(200),
    InternalDescription          varchar(200),
    CurrAccTypeCode              smallint,
    CurrAccCode                  varchar(30),
    SubCurrAccID                 uuid,
    ContactID                    uuid,
    ShipmentMethodCode           varchar(10),
    ShippingPostalAddressID      uuid,
    BillingPostalAddressID       uuid,
    GuarantorContactID           uuid,
    GuarantorContactID2          uuid,
    RoundsmanCode                varchar(10),
    DeliveryCompanyCode          varchar(10),
    TaxTypeCode                  smallint,
    WithHoldingTaxTypeCode       varchar(10),
    DOVCode                      varchar(10),
    TaxExemptionCode             smallint,
    CompanyCode                  integer,
    OfficeCode                   varchar(10),
    StoreTypeCode                smallint,
    StoreCode                    varchar(30),
    POSTerminalID                smallint,
    WarehouseCode                varchar(10),
    ToWarehouseCode              varchar(10),
    OrdererCompanyCode           integer,
    OrdererOfficeCode            varchar(10),
    OrdererStoreCode             varchar(30),
    GLTypeCode                   varchar(10),
    DocCurrencyCode              varchar(10),
    LocalCurrencyCode            varchar(10),
    ExchangeRate                 double precision,
    TDisRate1                    double precision,
    TDisRate2                    double precision,
    TDisRate3                    double precision,
    TDisRate4                    double precision,
    TDisRate5                    double precision,
    DiscountReasonCode           smallint,
    SurplusOrderQtyToleranceRate double precision,
    ImportFileNumber             varchar(30),
    ExportFileNumber             varchar(30),
    IncotermCode1                varchar(10),
    IncotermCode2                varchar(10),
    LettersOfCreditNumber        varchar(30),
    PaymentMethodCode            varchar(10),
    IsInclutedVat                boolean      DEFAULT false,   -- the ERP's spelling
    IsCreditSale                 boolean      DEFAULT true,
    IsCreditableConfirmed        boolean      DEFAULT false,
    CreditableConfirmedUser      varchar(50),
    CreditableConfirmedDate      timestamp,
    IsSalesViaInternet           boolean      DEFAULT false,
    IsSuspended                  boolean      DEFAULT false,
    IsCompleted                  boolean      DEFAULT false,
    IsPrinted                    boolean      DEFAULT false,
    IsLocked                     boolean      DEFAULT false,
    UserLocked                   boolean      DEFAULT false,
    IsClosed                     boolean      DEFAULT false,
    ApplicationCode              varchar(20),
    ApplicationID                uuid,
    CreatedUserName              varchar(50),
    CreatedDate                  timestamp    DEFAULT LOCALTIMESTAMP,
    LastUpdatedUserName          varchar(50),
    LastUpdatedDate              timestamp    DEFAULT LOCALTIMESTAMP,
    IsProposalBased              boolean      DEFAULT false,
    CONSTRAINT pk_trorderheader PRIMARY KEY (OrderHeaderID)
);
CREATE INDEX ix_trorderheader_ordernumber ON dbo.trOrderHeader (OrderNumber);
CREATE INDEX ix_trorderheader_curracccode ON dbo.trOrderHeader (CurrAccCode);
CREATE INDEX ix_trorderheader_createddate ON dbo.trOrderHeader (CreatedDate);

CREATE TABLE dbo.trOrderLine (
    OrderLineID                  uuid         NOT NULL,
    OrderHeaderID                uuid         NOT NULL,
    SortOrder                    integer,
    ItemTypeCode                 smallint,
    ItemCode                     varchar(30),
    ColorCode                    varchar(10),
    ItemDim1Code                 varchar(10),
    ItemDim2Code                 varchar(10),
    ItemDim3Code                 varchar(10),
    Qty1                         double precision,
    Qty2                         double precision,
    CancelQty1                   double precision,
    CancelQty2                   double precision,
    OrderCancelReasonCode        varchar(10),
    UsedBarcode                  varchar(30),
    CostCenterCode               varchar(10),
    VatCode                      varchar(10),
    WithHoldingTaxTypeCode       varchar(10),
    DOVCode                      varchar(10),
    DeliveryDate                 date,
    PlannedDateOfLading          date,
    LineDescription              varchar(200),
    VatRate                      double precision,
    PCTCode                      varchar(10),
    PCTRate                      double precision,
    LDisRate1                    double precision,
    LDisRate2                    double precision,
    LDisRate3                    double precision,
    LDisRate4                    double precision,
    LDisRate5                    double precision,
    SurplusOrderQtyToleranceRate double precision,
    DocCurrencyCode              varchar(10),
    PriceCurrencyCode            varchar(10),
    PriceExchangeRate            double precision,
    Price                        numeric(19,4),
    BaseProcessCode              varchar(5),
    BaseOrderNumber              varchar(30),
    BaseCustomerTypeCode         integer,
    BaseCustomerCode             varchar(30),
    BaseSubCurrAccID             uuid,
    BaseStoreCode                varchar(30),
    IsClosed                     boolean      DEFAULT false,   -- set by the ERP when the line is packed; never written by the service
    CreatedUserName              varchar(50),
    CreatedDate                  timestamp    DEFAULT LOCALTIMESTAMP,
    LastUpdatedUserName          varchar(50),
    LastUpdatedDate              timestamp    DEFAULT LOCALTIMESTAMP,
    CONSTRAINT pk_trorderline PRIMARY KEY (OrderLineID),
    CONSTRAINT fk_trorderline_header FOREIGN KEY (OrderHeaderID)
        REFERENCES dbo.trOrderHeader (OrderHeaderID)
);
-- Like any non-clustered index of the ERP, this one carries the line's key
-- (OrderLineID); with IsClosed beside it, an order's totals are summed from
-- the index alone, without visiting every line row.
CREATE INDEX ix_trorderline_header ON dbo.trOrderLine (OrderHeaderID, SortOrder) INCLUDE (OrderLineID, IsClosed);

-- A line's money, one row per (line, currency): the document currency and,
-- for a foreign-currency line, 'TRY'.
CREATE TABLE dbo.trOrderLineCurrency (
    OrderLineID          uuid          NOT NULL,
    CurrencyCode         varchar(10)   NOT NULL,
    RelationCurrencyCode varchar(10),
    ExchangeRate         double precision,
    PriceVI              numeric(19,4),
    AmountVI             numeric(19,4),
    Price                numeric(19,4),
    Amount               numeric(19,4),
    LDiscount1           double precision,   -- line discount, percent
    TDiscount1           double precision,   -- total discount, percent
    TaxBase              numeric(19,4),
    Pct                  double precision,
    Vat                  numeric(19,4),
    VatDeducation        numeric(19,4),      -- the ERP's spelling
    NetAmount            numeric(19,4),
    CreatedUserName      varchar(50),
    CreatedDate          timestamp,
    LastUpdatedUserName  varchar(50),
    LastUpdatedDate      timestamp,
    -- The ERP's clustered key: its leaf holds the row, so the amount is read
    -- with the key. NetAmount rides along here for the same reason.
    CONSTRAINT uq_trorderlinecurrency_line_currency UNIQUE (OrderLineID, CurrencyCode) INCLUDE (NetAmount),
    CONSTRAINT fk_trorderlinecurrency_line FOREIGN KEY (OrderLineID)
        REFERENCES dbo.trOrderLine (OrderLineID)
);

-- Numbers new wholesale orders: '1-WS-3-' + the value padded to 5 digits.
-- The demo data moves it above the highest number it stores.
CREATE SEQUENCE dbo.Seq_OrderNumber_WS AS bigint START WITH 1 INCREMENT BY 1 MINVALUE 1 NO CYCLE;

-- ---------------------------------------------------------------------------
-- Products, variants and stock
-- ---------------------------------------------------------------------------

CREATE TABLE dbo.cdUnitOfMeasure (
    UnitOfMeasureCode varchar(10) NOT NULL,
    RoundDigit        integer     NOT NULL DEFAULT 0,
    CONSTRAINT pk_cdunitofmeasure PRIMARY KEY (UnitOfMeasureCode)
);

CREATE TABLE dbo.cdItem (
    ItemTypeCode       smallint    NOT NULL,
    ItemCode           varchar(30) NOT NULL,
    UnitOfMeasureCode1 varchar(10),
    IsBlocked          boolean     NOT NULL DEFAULT false,
    CreatedDate        timestamp   DEFAULT LOCALTIMESTAMP,
    CONSTRAINT pk_cditem PRIMARY KEY (ItemTypeCode, ItemCode)
);

-- Item names per language (feeds ProductFilterWithDescription).
CREATE TABLE dbo.cdItemDesc (
    ItemTypeCode    smallint     NOT NULL,
    ItemCode        varchar(30)  NOT NULL,
    LangCode        varchar(5)   NOT NULL,
    ItemDescription varchar(200),
    CONSTRAINT pk_cditemdesc PRIMARY KEY (ItemTypeCode, ItemCode, LangCode)
);

-- One row per item and attribute type (a second row would multiply sums).
CREATE TABLE dbo.prItemAttribute (
    ItemTypeCode      smallint    NOT NULL,
    ItemCode          varchar(30) NOT NULL,
    AttributeTypeCode smallint    NOT NULL,
    AttributeCode     varchar(30) NOT NULL,
    CONSTRAINT pk_pritemattribute PRIMARY KEY (ItemTypeCode, ItemCode, AttributeTypeCode)
);

-- Statements join this table without a language condition, so it keeps one
-- description per (item type, attribute type, code); LangCode is 'TR'.
CREATE TABLE dbo.cdItemAttributeDesc (
    ItemTypeCode         smallint     NOT NULL,
    AttributeTypeCode    smallint     NOT NULL,
    AttributeCode        varchar(30)  NOT NULL,
    LangCode             varchar(5)   NOT NULL DEFAULT 'TR',
    AttributeDescription varchar(200),
    CONSTRAINT pk_cditemattributedesc PRIMARY KEY (ItemTypeCode, AttributeTypeCode, AttributeCode)
);

-- The ERP's valid variants. Parts not used by an item are '' (or NULL).
CREATE TABLE dbo.prItemVariant (
    ItemTypeCode smallint    NOT NULL,
    ItemCode     varchar(30) NOT NULL,
    ColorCode    varchar(10),
    ItemDim1Code varchar(10),
    ItemDim2Code varchar(10),
    ItemDim3Code varchar(10),
    CreatedDate  timestamp   DEFAULT LOCALTIMESTAMP
);
CREATE UNIQUE INDEX uq_pritemvariant ON dbo.prItemVariant
    (ItemTypeCode, ItemCode, COALESCE(ColorCode, ''), COALESCE(ItemDim1Code, ''),
     COALESCE(ItemDim2Code, ''), COALESCE(ItemDim3Code, ''));
CREATE INDEX ix_pritemvariant_item ON dbo.prItemVariant (ItemCode, ColorCode);

CREATE TABLE dbo.cdColorDesc (
    ColorCode        varchar(10)  NOT NULL,
    LangCode         varchar(5)   NOT NULL,
    ColorDescription varchar(100),
    CONSTRAINT pk_cdcolordesc PRIMARY KEY (ColorCode, LangCode)
);

CREATE TABLE dbo.prProductLot (
    ItemTypeCode smallint    NOT NULL,
    ItemCode     varchar(30) NOT NULL,
    LotCode      varchar(10) NOT NULL,
    IsDefault    boolean     NOT NULL DEFAULT false,
    CONSTRAINT pk_prproductlot PRIMARY KEY (ItemTypeCode, ItemCode, LotCode)
);

-- Stock movements; stock per key = SUM(In_Qty1) - SUM(Out_Qty1).
CREATE TABLE dbo.trStock (
    StockID       uuid        NOT NULL DEFAULT gen_random_uuid(),
    OperationDate date,
    CompanyCode   smallint,
    OfficeCode    varchar(10),
    StoreTypeCode smallint,
    StoreCode     varchar(30),
    WarehouseCode varchar(10),
    ItemTypeCode  smallint,
    ItemCode      varchar(30),
    ColorCode     varchar(10),
    ItemDim1Code  varchar(10),
    ItemDim2Code  varchar(10),
    ItemDim3Code  varchar(10),
    In_Qty1       double precision NOT NULL DEFAULT 0,
    Out_Qty1      double precision NOT NULL DEFAULT 0,
    CONSTRAINT pk_trstock PRIMARY KEY (StockID)
);
CREATE INDEX ix_trstock_item ON dbo.trStock (ItemCode, ColorCode, WarehouseCode);

-- Quantities being picked, reserved or standing on dispatch orders, per stock
-- key (StateType 'Picking', 'Reserve' or 'DispOrder'). Read through the views
-- PickingStates, ReserveStates and DispOrderStates.
CREATE TABLE dbo.trStockState (
    StockStateID  uuid        NOT NULL DEFAULT gen_random_uuid(),
    StateType     varchar(10) NOT NULL CHECK (StateType IN ('Picking', 'Reserve', 'DispOrder')),
    CompanyCode   smallint,
    OfficeCode    varchar(10),
    StoreTypeCode smallint,
    StoreCode     varchar(30),
    WarehouseCode varchar(10),
    ItemTypeCode  smallint,
    ItemCode      varchar(30),
    ColorCode     varchar(10),
    ItemDim1Code  varchar(10),
    ItemDim2Code  varchar(10),
    ItemDim3Code  varchar(10),
    Qty1          double precision NOT NULL DEFAULT 0,
    CONSTRAINT pk_trstockstate PRIMARY KEY (StockStateID)
);
CREATE INDEX ix_trstockstate_item ON dbo.trStockState (StateType, ItemCode);

-- ---------------------------------------------------------------------------
-- Accounts
-- ---------------------------------------------------------------------------

-- Account master. CurrAccTypeCode 3 = customer, 1 = supplier.
CREATE TABLE dbo.cdCurrAcc (
    CurrAccTypeCode smallint    NOT NULL,
    CurrAccCode     varchar(30) NOT NULL,
    CompanyCode     smallint    NOT NULL DEFAULT 1,
    IsBlocked       boolean     NOT NULL DEFAULT false,
    CurrencyCode    varchar(10),
    OfficeCode      varchar(10),
    TaxNumber       varchar(20),
    CreatedDate     timestamp   DEFAULT LOCALTIMESTAMP,
    CONSTRAINT pk_cdcurracc PRIMARY KEY (CurrAccTypeCode, CurrAccCode)
);
CREATE INDEX ix_cdcurracc_code ON dbo.cdCurrAcc (CurrAccCode);

-- Account names. Several statements join it on the code alone, so every
-- account has exactly one row ('TR').
CREATE TABLE dbo.cdCurrAccDesc (
    CurrAccTypeCode    smallint     NOT NULL,
    CurrAccCode        varchar(30)  NOT NULL,
    LangCode           varchar(5)   NOT NULL,
    CurrAccDescription varchar(200),
    CONSTRAINT pk_cdcurraccdesc PRIMARY KEY (CurrAccTypeCode, CurrAccCode, LangCode)
);
CREATE INDEX ix_cdcurraccdesc_code ON dbo.cdCurrAccDesc (CurrAccCode);

-- Attribute codes of an account (type 1 market, 2 sales representative,
-- 5 country, 8 customer main group). Pivoted by CustomerAttributesFilter.
CREATE TABLE dbo.prCurrAccAttribute (
    CurrAccTypeCode   smallint    NOT NULL,
    CurrAccCode       varchar(30) NOT NULL,
    AttributeTypeCode smallint    NOT NULL,
    AttributeCode     varchar(30) NOT NULL,
    CONSTRAINT pk_prcurraccattribute PRIMARY KEY (CurrAccTypeCode, CurrAccCode, AttributeTypeCode)
);

CREATE TABLE dbo.cdCurrAccAttributeDesc (
    CurrAccTypeCode      smallint     NOT NULL,
    AttributeTypeCode    smallint     NOT NULL,
    AttributeCode        varchar(30)  NOT NULL,
    LangCode             varchar(5)   NOT NULL,
    AttributeDescription varchar(200),
    CONSTRAINT pk_cdcurraccattributedesc PRIMARY KEY (CurrAccTypeCode, AttributeTypeCode, AttributeCode, LangCode)
);

-- ---------------------------------------------------------------------------
-- Account book (debits and credits) and invoices
-- ---------------------------------------------------------------------------

CREATE TABLE dbo.trCurrAccBook (
    CurrAccBookID       uuid         NOT NULL,
    CurrAccTypeCode     smallint,
    CurrAccCode         varchar(30),
    DocumentDate        date,
    DueDate             date,
    RefNumber           varchar(30),
    BaseApplicationCode varchar(30),
    LineDescription     varchar(200),
    DocCurrencyCode     varchar(10),
    CreatedDate         timestamp    DEFAULT LOCALTIMESTAMP,
    CONSTRAINT pk_trcurraccbook PRIMARY KEY (CurrAccBookID)
);
CREATE INDEX ix_trcurraccbook_account ON dbo.trCurrAccBook (CurrAccCode, DocumentDate);
CREATE INDEX ix_trcurraccbook_refnumber ON dbo.trCurrAccBook (RefNumber);

-- An entry's amounts, one row in the entry's own currency.
CREATE TABLE dbo.trCurrAccBookCurrency (
    CurrAccBookID uuid          NOT NULL,
    CurrencyCode  varchar(10)   NOT NULL,
    ExchangeRate  double precision,
    Debit         numeric(19,4) NOT NULL DEFAULT 0,
    Credit        numeric(19,4) NOT NULL DEFAULT 0,
    CONSTRAINT pk_trcurraccbookcurrency PRIMARY KEY (CurrAccBookID, CurrencyCode),
    CONSTRAINT fk_trcurraccbookcurrency_book FOREIGN KEY (CurrAccBookID)
        REFERENCES dbo.trCurrAccBook (CurrAccBookID)
);

-- Transaction attributes of a book entry; type 1 is the transaction kind.
-- Pivoted by CurrAccBookATAttributesFilter.
CREATE TABLE dbo.trCurrAccBookATAttribute (
    CurrAccBookID     uuid        NOT NULL,
    AttributeTypeCode smallint    NOT NULL,
    AttributeCode     varchar(30) NOT NULL,
    CONSTRAINT pk_trcurraccbookatattribute PRIMARY KEY (CurrAccBookID, AttributeTypeCode),
    CONSTRAINT fk_trcurraccbookatattribute_book FOREIGN KEY (CurrAccBookID)
        REFERENCES dbo.trCurrAccBook (CurrAccBookID)
);

CREATE TABLE dbo.trInvoiceHeader (
    InvoiceHeaderID uuid        NOT NULL,
    InvoiceNumber   varchar(30) NOT NULL,
    InvoiceDate     date,
    IsReturn        boolean     NOT NULL DEFAULT false,
    CurrAccTypeCode smallint,
    CurrAccCode     varchar(30),
    DocCurrencyCode varchar(10),
    CurrAccBookID   uuid,
    CONSTRAINT pk_trinvoiceheader PRIMARY KEY (InvoiceHeaderID)
);
CREATE INDEX ix_trinvoiceheader_account ON dbo.trInvoiceHeader (CurrAccCode, InvoiceDate);
CREATE INDEX ix_trinvoiceheader_number ON dbo.trInvoiceHeader (InvoiceNumber);

-- An invoice line; OrderLineID links it to the order line it invoices.
-- Price is the unit price in the invoice's document currency.
CREATE TABLE dbo.trInvoiceLine (
    InvoiceLineID   uuid        NOT NULL,
    InvoiceHeaderID uuid        NOT NULL,
    SortOrder       integer,
    ItemTypeCode    smallint,
    ItemCode        varchar(30),
    ColorCode       varchar(10),
    ItemDim1Code    varchar(10),
    ItemDim2Code    varchar(10),
    Qty1            double precision,
    Price           numeric(19,4),
    OrderLineID     uuid,
    CONSTRAINT pk_trinvoiceline PRIMARY KEY (InvoiceLineID),
    CONSTRAINT fk_trinvoiceline_header FOREIGN KEY (InvoiceHeaderID)
        REFERENCES dbo.trInvoiceHeader (InvoiceHeaderID)
);
CREATE INDEX ix_trinvoiceline_header ON dbo.trInvoiceLine (InvoiceHeaderID);
CREATE INDEX ix_trinvoiceline_orderline ON dbo.trInvoiceLine (OrderLineID);

-- ---------------------------------------------------------------------------
-- Exchange rates
-- ---------------------------------------------------------------------------

-- Rate = units of RelationCurrencyCode per 1 unit of CurrencyCode
-- (TRY per USD for CurrencyCode 'USD', RelationCurrencyCode 'TRY').
CREATE TABLE dbo.trExchangeRate (
    ExchangeTypeCode     smallint    NOT NULL,
    CurrencyCode         varchar(10) NOT NULL,
    RelationCurrencyCode varchar(10) NOT NULL,
    Date                 date        NOT NULL,
    Rate                 double precision NOT NULL,
    CONSTRAINT pk_trexchangerate PRIMARY KEY (CurrencyCode, RelationCurrencyCode, ExchangeTypeCode, Date)
);

-- ---------------------------------------------------------------------------
-- Views
-- ---------------------------------------------------------------------------

CREATE VIEW dbo.AllExchangeRates AS
SELECT r.Date,
       r.ExchangeTypeCode,
       r.CurrencyCode,
       r.RelationCurrencyCode,
       r.Rate
FROM dbo.trExchangeRate AS r;

-- One row per customer account that has attribute codes.
CREATE VIEW dbo.CustomerAttributesFilter AS
SELECT a.CurrAccTypeCode,
       a.CurrAccCode,
       MAX(CASE WHEN a.AttributeTypeCode = 1  THEN a.AttributeCode END) AS CustomerAtt01,
       MAX(CASE WHEN a.AttributeTypeCode = 2  THEN a.AttributeCode END) AS CustomerAtt02,
       MAX(CASE WHEN a.AttributeTypeCode = 3  THEN a.AttributeCode END) AS CustomerAtt03,
       MAX(CASE WHEN a.AttributeTypeCode = 4  THEN a.AttributeCode END) AS CustomerAtt04,
       MAX(CASE WHEN a.AttributeTypeCode = 5  THEN a.AttributeCode END) AS CustomerAtt05,
       MAX(CASE WHEN a.AttributeTypeCode = 6  THEN a.AttributeCode END) AS CustomerAtt06,
       MAX(CASE WHEN a.AttributeTypeCode = 7  THEN a.AttributeCode END) AS CustomerAtt07,
       MAX(CASE WHEN a.AttributeTypeCode = 8  THEN a.AttributeCode END) AS CustomerAtt08,
       MAX(CASE WHEN a.AttributeTypeCode = 9  THEN a.AttributeCode END) AS CustomerAtt09,
       MAX(CASE WHEN a.AttributeTypeCode = 10 THEN a.AttributeCode END) AS CustomerAtt10
FROM dbo.prCurrAccAttribute AS a
WHERE a.CurrAccTypeCode = 3
GROUP BY a.CurrAccTypeCode, a.CurrAccCode;

-- One row per book entry that has transaction attributes; ATAtt01 is the
-- transaction kind.
CREATE VIEW dbo.CurrAccBookATAttributesFilter AS
SELECT t.CurrAccBookID,
       MAX(CASE WHEN t.AttributeTypeCode = 1 THEN t.AttributeCode END) AS ATAtt01,
       MAX(CASE WHEN t.AttributeTypeCode = 2 THEN t.AttributeCode END) AS ATAtt02,
       MAX(CASE WHEN t.AttributeTypeCode = 3 THEN t.AttributeCode END) AS ATAtt03
FROM dbo.trCurrAccBookATAttribute AS t
GROUP BY t.CurrAccBookID;

-- One row per product (item type 1) with its attribute codes.
CREATE VIEW dbo.ProductAttributesFilter AS
SELECT a.ItemCode AS ProductCode,
       MAX(CASE WHEN a.AttributeTypeCode = 1  THEN a.AttributeCode END) AS ProductAtt01,
       MAX(CASE WHEN a.AttributeTypeCode = 2  THEN a.AttributeCode END) AS ProductAtt02,
       MAX(CASE WHEN a.AttributeTypeCode = 10 THEN a.AttributeCode END) AS ProductAtt10,
       MAX(CASE WHEN a.AttributeTypeCode = 11 THEN a.AttributeCode END) AS ProductAtt11,
       MAX(CASE WHEN a.AttributeTypeCode = 29 THEN a.AttributeCode END) AS ProductAtt29,
       MAX(CASE WHEN a.AttributeTypeCode = 38 THEN a.AttributeCode END) AS ProductAtt38,
       MAX(CASE WHEN a.AttributeTypeCode = 39 THEN a.AttributeCode END) AS ProductAtt39,
       MAX(CASE WHEN a.AttributeTypeCode = 41 THEN a.AttributeCode END) AS ProductAtt41,
       MAX(CASE WHEN a.AttributeTypeCode = 42 THEN a.AttributeCode END) AS ProductAtt42,
       MAX(CASE WHEN a.AttributeTypeCode = 44 THEN a.AttributeCode END) AS ProductAtt44,
       MAX(CASE WHEN a.AttributeTypeCode = 45 THEN a.AttributeCode END) AS ProductAtt45
FROM dbo.prItemAttribute AS a
WHERE a.ItemTypeCode = 1
GROUP BY a.ItemCode;

-- Quantities per stock key being picked, reserved, or on dispatch orders.
CREATE VIEW dbo.PickingStates AS
SELECT s.CompanyCode, s.OfficeCode, s.StoreTypeCode, s.StoreCode, s.WarehouseCode,
       s.ItemTypeCode, s.ItemCode, s.ColorCode, s.ItemDim1Code, s.ItemDim2Code, s.ItemDim3Code,
       s.Qty1
FROM dbo.trStockState AS s
WHERE s.StateType = 'Picking';

CREATE VIEW dbo.ReserveStates AS
SELECT s.CompanyCode, s.OfficeCode, s.StoreTypeCode, s.StoreCode, s.WarehouseCode,
       s.ItemTypeCode, s.ItemCode, s.ColorCode, s.ItemDim1Code, s.ItemDim2Code, s.ItemDim3Code,
       s.Qty1
FROM dbo.trStockState AS s
WHERE s.StateType = 'Reserve';

CREATE VIEW dbo.DispOrderStates AS
SELECT s.CompanyCode, s.OfficeCode, s.StoreTypeCode, s.StoreCode, s.WarehouseCode,
       s.ItemTypeCode, s.ItemCode, s.ColorCode, s.ItemDim1Code, s.ItemDim2Code, s.ItemDim3Code,
       s.Qty1
FROM dbo.trStockState AS s
WHERE s.StateType = 'DispOrder';

-- One row per invoice line with its invoice's account, number, date and book
-- entry; Doc_Price is the unit price in the document currency (negative on
-- returns).
CREATE VIEW dbo.AllInvoicesWithAttributes AS
SELECT h.InvoiceHeaderID,
       l.InvoiceLineID,
       h.CurrAccBookID,
       h.CurrAccTypeCode,
       h.CurrAccCode,
       h.InvoiceDate,
       h.InvoiceNumber,
       h.IsReturn,
       h.DocCurrencyCode,
       l.SortOrder,
       l.ItemTypeCode,
       l.ItemCode,
       l.ColorCode,
       l.ItemDim1Code,
       l.ItemDim2Code,
       l.Qty1,
       l.Price AS Doc_Price,
       l.OrderLineID
FROM dbo.trInvoiceHeader AS h
JOIN dbo.trInvoiceLine AS l ON l.InvoiceHeaderID = h.InvoiceHeaderID;

-- ---------------------------------------------------------------------------
-- Functions
-- ---------------------------------------------------------------------------

-- Products (item type 1) with their attribute codes and descriptions in the
-- given language; one row per product code. Attribute 42 = first group
-- (SERI / AKSESUAR), 01 main group, 02 sub group, 41 content, 10 brand,
-- 11 drop, 29 composition, 45 hanger side, 44 category, 38 fit 1, 39 fit 2.
-- Called as ProductFilterWithDescription('TR'). A plain SQL function, so the
-- planner inlines it into the calling statement.
CREATE FUNCTION dbo.ProductFilterWithDescription(p_langcode varchar)
RETURNS TABLE (
    ProductCode        varchar(30),
    ProductDescription varchar(200),
    IsBlocked          boolean,
    ProductAtt42       varchar(30),
    ProductAtt42Desc   varchar(200),
    ProductAtt01       varchar(30),
    ProductAtt01Desc   varchar(200),
    ProductAtt02       varchar(30),
    ProductAtt02Desc   varchar(200),
    ProductAtt41       varchar(30),
    ProductAtt41Desc   varchar(200),
    ProductAtt10       varchar(30),
    ProductAtt10Desc   varchar(200),
    ProductAtt11       varchar(30),
    ProductAtt11Desc   varchar(200),
    ProductAtt29       varchar(30),
    ProductAtt29Desc   varchar(200),
    ProductAtt45       varchar(30),
    ProductAtt45Desc   varchar(200),
    ProductAtt44       varchar(30),
    ProductAtt44Desc   varchar(200),
    ProductAtt38       varchar(30),
    ProductAtt38Desc   varchar(200),
    ProductAtt39       varchar(30),
    ProductAtt39Desc   varchar(200)
)
LANGUAGE sql STABLE
AS $$
SELECT i.ItemCode,
       d.ItemDescription,
       i.IsBlocked,
       MAX(CASE WHEN a.AttributeTypeCode = 42 THEN a.AttributeCode END),
       MAX(CASE WHEN a.AttributeTypeCode = 42 THEN ad.AttributeDescription END),
       MAX(CASE WHEN a.AttributeTypeCode = 1  THEN a.AttributeCode END),
       MAX(CASE WHEN a.AttributeTypeCode = 1  THEN ad.AttributeDescription END),
       MAX(CASE WHEN a.AttributeTypeCode = 2  THEN a.AttributeCode END),
       MAX(CASE WHEN a.AttributeTypeCode = 2  THEN ad.AttributeDescription END),
       MAX(CASE WHEN a.AttributeTypeCode = 41 THEN a.AttributeCode END),
       MAX(CASE WHEN a.AttributeTypeCode = 41 THEN ad.AttributeDescription END),
       MAX(CASE WHEN a.AttributeTypeCode = 10 THEN a.AttributeCode END),
       MAX(CASE WHEN a.AttributeTypeCode = 10 THEN ad.AttributeDescription END),
       MAX(CASE WHEN a.AttributeTypeCode = 11 THEN a.AttributeCode END),
       MAX(CASE WHEN a.AttributeTypeCode = 11 THEN ad.AttributeDescription END),
       MAX(CASE WHEN a.AttributeTypeCode = 29 THEN a.AttributeCode END),
       MAX(CASE WHEN a.AttributeTypeCode = 29 THEN ad.AttributeDescription END),
       MAX(CASE WHEN a.AttributeTypeCode = 45 THEN a.AttributeCode END),
       MAX(CASE WHEN a.AttributeTypeCode = 45 THEN ad.AttributeDescription END),
       MAX(CASE WHEN a.AttributeTypeCode = 44 THEN a.AttributeCode END),
       MAX(CASE WHEN a.AttributeTypeCode = 44 THEN ad.AttributeDescription END),
       MAX(CASE WHEN a.AttributeTypeCode = 38 THEN a.AttributeCode END),
       MAX(CASE WHEN a.AttributeTypeCode = 38 THEN ad.AttributeDescription END),
       MAX(CASE WHEN a.AttributeTypeCode = 39 THEN a.AttributeCode END),
       MAX(CASE WHEN a.AttributeTypeCode = 39 THEN ad.AttributeDescription END)
FROM dbo.cdItem AS i
LEFT JOIN dbo.cdItemDesc AS d
       ON d.ItemTypeCode = i.ItemTypeCode
      AND d.ItemCode = i.ItemCode
      AND d.LangCode = p_langcode
LEFT JOIN dbo.prItemAttribute AS a
       ON a.ItemTypeCode = i.ItemTypeCode
      AND a.ItemCode = i.ItemCode
LEFT JOIN dbo.cdItemAttributeDesc AS ad
       ON ad.ItemTypeCode = a.ItemTypeCode
      AND ad.AttributeTypeCode = a.AttributeTypeCode
      AND ad.AttributeCode = a.AttributeCode
      AND ad.LangCode = p_langcode
WHERE i.ItemTypeCode = 1
GROUP BY i.ItemCode, d.ItemDescription, i.IsBlocked
$$;

-- Cleans up a description: trims it and collapses every run of white space
-- to one blank. NULL-safe: NULL gives '' and a non-NULL input never gives
-- NULL. Called as dbo.HG_Temizlik(x).
CREATE FUNCTION dbo.HG_Temizlik(p_text varchar)
RETURNS varchar
LANGUAGE sql IMMUTABLE PARALLEL SAFE
AS $$
SELECT btrim(regexp_replace(COALESCE(p_text, ''), '\s+', ' ', 'g'))
$$;

-- A sort key that orders identifiers as SQL Server orders uniqueidentifier
-- values: the last six bytes first, then bytes 8-9, then the first three
-- groups with their bytes in stored (little-endian) order. Statements that
-- order by an identifier (the running balance of a statement) use it so
-- that ties on the other keys fall the same way.
CREATE FUNCTION dbo.mssql_uuid_order(p_id uuid)
RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE
AS $$
SELECT substr(h, 21, 12) || substr(h, 17, 4)
       || substr(h, 15, 2) || substr(h, 13, 2) || substr(h, 11, 2) || substr(h, 9, 2)
       || substr(h, 7, 2) || substr(h, 5, 2) || substr(h, 3, 2) || substr(h, 1, 2) COLLATE "C"
FROM (SELECT replace(p_id::text, '-', '') AS h) AS t
$$;

-- A text compared with a date column, converted as SQL Server converts it
-- implicitly: an empty or blank text is 1900-01-01 there (so a statement
-- asked without dates answers no rows rather than an error); any other text
-- must be a date, and one that is not fails the statement on both sides.
-- The statements pass their date parameters through it, as dbo.mssql_date($1).
CREATE FUNCTION dbo.mssql_date(p_text text)
RETURNS date
LANGUAGE sql STABLE PARALLEL SAFE
AS $$
SELECT CASE WHEN btrim(p_text) = '' THEN DATE '1900-01-01' ELSE p_text::date END
$$;
