-- The statement of the PDF documents: the statement query with the account
-- pattern bound whole (percent signs included), names in Turkish, and each
-- entry's position in its running balance (Hareket_Sirasi, 0 on the
-- opening row), from which the documents take each currency's closing
-- balance.
-- The ACCOUNT_SCOPE placeholder below stands for the caller's account condition spliced in as text: 1=1, or b.CurrAccCode IN (the statement_scope_accounts subquery).
-- The PARISLEMLER placeholder below stands for the transaction-kind list: '' or the list's own parameters (@p4,@p5,...).
-- params: $1=@StartDate $2=@EndDate $3=@Carikod
-- Dates arrive as text and are compared as dates as SQL Server converts
-- them (dbo.mssql_date: an empty text is 1900-01-01); codes match ignoring
-- case (ILIKE), as under the ERP's case-insensitive collation; entries that
-- tie on the date follow SQL Server's identifier order (mssql_uuid_order).
-- The transaction-kind parameters are $4, $5, ...
-- The transaction kind is the entry's attribute of type 1. The attribute
-- view (CurrAccBookATAttributesFilter, whose ATAtt01 is that attribute) is
-- an aggregate over every entry of the ledger; joined or tested per row it
-- is grouped whole, some 200,000 entries, for a statement of a few dozen.
-- So the attribute table is read by its key instead (one attribute of each
-- type per entry, which is what the view's columns are), and the balance
-- brought forward is computed once (MATERIALIZED), not again for every
-- entry of the period.
WITH Opening AS MATERIALIZED (
    SELECT
        b.CurrAccCode AS Cari_Kod,
        b.DocCurrencyCode AS Para_Birimi,
        SUM(c.Debit - c.Credit) AS Devir_Bakiyesi
    FROM trCurrAccBook b
    LEFT JOIN trCurrAccBookCurrency c
        ON c.CurrAccBookID = b.CurrAccBookID
       AND c.CurrencyCode = b.DocCurrencyCode
    WHERE b.CurrAccCode ILIKE $3::text
      AND {{ACCOUNT_SCOPE}}
      AND b.DocumentDate < dbo.mssql_date($1::text)
      AND EXISTS (
          SELECT 1
          FROM trCurrAccBookATAttribute f2
          WHERE f2.CurrAccBookID = b.CurrAccBookID
            AND f2.AttributeTypeCode = 1
            AND f2.AttributeCode IN ({{PARISLEMLER}})
      )
    GROUP BY b.CurrAccCode, b.DocCurrencyCode
),
Movements AS (
    SELECT
        b.CurrAccCode AS Cari_Kod,
        d.CurrAccDescription AS Cari_Isim,
        to_char(b.DocumentDate, 'YYYY-MM-DD') AS Belge_Tarihi,
        to_char(b.DueDate, 'YYYY-MM-DD') AS Vade_Tarihi,
        b.RefNumber AS Belge_No,
        b.BaseApplicationCode AS Islem_Tipi,
        b.LineDescription AS Aciklama,
        b.DocCurrencyCode AS Para_Birimi,
        c.Debit AS Borc,
        c.Credit AS Alacak,
        SUM(c.Debit - c.Credit) OVER (
            PARTITION BY b.CurrAccCode, c.CurrencyCode
            ORDER BY b.DocumentDate, dbo.mssql_uuid_order(b.CurrAccBookID)
        ) AS Hareket_Bakiyesi,
        f.AttributeCode::text AS Parislemler,
        ROW_NUMBER() OVER (
            PARTITION BY b.CurrAccCode, c.CurrencyCode
            ORDER BY b.DocumentDate, dbo.mssql_uuid_order(b.CurrAccBookID)
        ) AS Hareket_Sirasi
    FROM trCurrAccBook b
    LEFT JOIN cdCurrAccDesc d
        ON b.CurrAccCode = d.CurrAccCode
       AND d.LangCode = 'TR'
    LEFT JOIN trCurrAccBookCurrency c
        ON b.CurrAccBookID = c.CurrAccBookID
       AND b.DocCurrencyCode = c.CurrencyCode
    LEFT JOIN trCurrAccBookATAttribute f
        ON b.CurrAccBookID = f.CurrAccBookID
       AND f.AttributeTypeCode = 1
    WHERE b.CurrAccCode ILIKE $3::text
      AND {{ACCOUNT_SCOPE}}
      AND b.DocumentDate BETWEEN dbo.mssql_date($1::text) AND dbo.mssql_date($2::text)
      AND EXISTS (
          SELECT 1
          FROM trCurrAccBookATAttribute f2
          WHERE f2.CurrAccBookID = b.CurrAccBookID
            AND f2.AttributeTypeCode = 1
            AND f2.AttributeCode IN ({{PARISLEMLER}})
      )
)
SELECT
    m.Cari_Kod,
    m.Cari_Isim,
    m.Belge_Tarihi,
    m.Vade_Tarihi,
    m.Belge_No,
    m.Islem_Tipi,
    m.Aciklama,
    m.Para_Birimi,
    m.Borc,
    m.Alacak,
    COALESCE(o.Devir_Bakiyesi, 0) + m.Hareket_Bakiyesi AS Bakiye,
    m.Parislemler AS Parislemler,
    m.Hareket_Sirasi
FROM Movements m
LEFT JOIN Opening o
    ON o.Cari_Kod = m.Cari_Kod
   AND o.Para_Birimi = m.Para_Birimi

UNION ALL

SELECT
    $3::text AS Cari_Kod,
    MAX(d.CurrAccDescription) AS Cari_Isim,
    left($1::text, 10) AS Belge_Tarihi,
    left($1::text, 10) AS Vade_Tarihi,
    'Baslangic_devir' AS Belge_No,
    'Devir' AS Islem_Tipi,
    'Devir Bakiyesi' AS Aciklama,
    b.DocCurrencyCode AS Para_Birimi,
    SUM(c.Debit) AS Borc,
    SUM(c.Credit) AS Alacak,
    SUM(c.Debit) - SUM(c.Credit) AS Bakiye,
    (
        SELECT string_agg(k.ATAtt01, ',')
        FROM (
            SELECT DISTINCT f3.AttributeCode::text AS ATAtt01
            FROM trCurrAccBook b
            INNER JOIN trCurrAccBookATAttribute f3
                ON f3.CurrAccBookID = b.CurrAccBookID
                AND f3.AttributeTypeCode = 1
            WHERE b.CurrAccCode ILIKE $3::text
              AND {{ACCOUNT_SCOPE}}
              AND b.DocumentDate < dbo.mssql_date($1::text)
              AND f3.AttributeCode IN ({{PARISLEMLER}})
        ) k
    ) AS Parislemler,
    0 AS Hareket_Sirasi
FROM trCurrAccBook b
LEFT JOIN cdCurrAccDesc d
    ON b.CurrAccCode = d.CurrAccCode
   AND d.LangCode = 'TR'
LEFT JOIN trCurrAccBookCurrency c
    ON b.CurrAccBookID = c.CurrAccBookID
   AND b.DocCurrencyCode = c.CurrencyCode
WHERE b.CurrAccCode ILIKE $3::text
  AND {{ACCOUNT_SCOPE}}
  AND b.DocumentDate < dbo.mssql_date($1::text)
GROUP BY b.DocCurrencyCode
ORDER BY Para_Birimi, Belge_Tarihi
