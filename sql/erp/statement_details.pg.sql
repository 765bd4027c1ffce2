-- The invoice-line breakdown of a statement: per invoice, item and colour
-- the five item attributes (main group, sub group, adult/children line, fit,
-- short composition), the quantity, the sum of unit prices and the amount.
-- The ACCOUNT_SCOPE placeholder below stands for the caller's account condition spliced in as text: 1=1, or a.CurrAccCode IN (the statement_scope_accounts subquery).
-- The ALL_KINDS placeholder below stands for 1=1 when no transaction kind is asked for (no kind condition), else 1=0.
-- The PARISLEMLER placeholder below stands for the transaction-kind list: '' or the list's own parameters (@p4,@p5,...).
-- params: $1=@Carikod $2=@StartDate $3=@EndDate
-- Codes match ignoring case, as under the ERP's case-insensitive collation;
-- dates are converted as SQL Server converts them (dbo.mssql_date: an empty
-- text is 1900-01-01); the transaction-kind parameters are $4, $5, ...
-- The transaction kind is the entry's attribute of type 1. The attribute
-- view (CurrAccBookATAttributesFilter, whose ATAtt01 is that attribute) is
-- an aggregate over every entry of the ledger; joined or tested per row it
-- is grouped whole, some 200,000 entries, for a statement of a few dozen.
-- So the attribute table is read by its key instead (one attribute of each
-- type per entry, which is what the view's columns are).
SELECT
    to_char(a.InvoiceDate, 'YYYY-MM-DD') AS Belge_Tarihi,
    a.InvoiceNumber AS Belge_Ref_Numarasi,
    COALESCE(MAX(AnaGrupDesc.AttributeDescription), '') AS Urun_Ana_Grubu,
    COALESCE(MAX(AltGrupDesc.AttributeDescription), '') AS Urun_Alt_Grubu,
    COALESCE(MAX(GarsonDesc.AttributeDescription), '') AS Yetiskin_Garson,
    COALESCE(MAX(FitDesc.AttributeDescription), '') AS Fit,
    COALESCE(MAX(KisaKarDesc.AttributeDescription), '') AS Icerik,
    a.ItemCode AS Urun_Kodu,
    a.ColorCode AS Urun_Rengi,
    SUM(a.Qty1) AS Toplam_Adet,
    SUM(ABS(a.Doc_Price)) AS Toplam_Fiyat,
    CAST(SUM(a.Qty1 * ABS(a.Doc_Price)) AS numeric(18,2)) AS Toplam_Tutar
FROM AllInvoicesWithAttributes a
LEFT JOIN prItemAttribute AnaGrup
    ON a.ItemCode = AnaGrup.ItemCode
   AND AnaGrup.AttributeTypeCode = 1
LEFT JOIN cdItemAttributeDesc AnaGrupDesc
    ON AnaGrup.AttributeTypeCode = AnaGrupDesc.AttributeTypeCode
   AND AnaGrup.AttributeCode = AnaGrupDesc.AttributeCode
   AND AnaGrup.ItemTypeCode = AnaGrupDesc.ItemTypeCode
LEFT JOIN prItemAttribute AltGrup
    ON a.ItemCode = AltGrup.ItemCode
   AND AltGrup.AttributeTypeCode = 2
LEFT JOIN cdItemAttributeDesc AltGrupDesc
    ON AltGrup.AttributeTypeCode = AltGrupDesc.AttributeTypeCode
   AND AltGrup.AttributeCode = AltGrupDesc.AttributeCode
   AND AltGrup.ItemTypeCode = AltGrupDesc.ItemTypeCode
LEFT JOIN prItemAttribute Garson
    ON a.ItemCode = Garson.ItemCode
   AND Garson.AttributeTypeCode = 44
LEFT JOIN cdItemAttributeDesc GarsonDesc
    ON Garson.AttributeTypeCode = GarsonDesc.AttributeTypeCode
   AND Garson.AttributeCode = GarsonDesc.AttributeCode
   AND Garson.ItemTypeCode = GarsonDesc.ItemTypeCode
LEFT JOIN prItemAttribute FitTbl
    ON a.ItemCode = FitTbl.ItemCode
   AND FitTbl.AttributeTypeCode = 38
LEFT JOIN cdItemAttributeDesc FitDesc
    ON FitTbl.AttributeTypeCode = FitDesc.AttributeTypeCode
   AND FitTbl.AttributeCode = FitDesc.AttributeCode
   AND FitTbl.ItemTypeCode = FitDesc.ItemTypeCode
LEFT JOIN prItemAttribute KisaKar
    ON a.ItemCode = KisaKar.ItemCode
   AND KisaKar.AttributeTypeCode = 41
LEFT JOIN cdItemAttributeDesc KisaKarDesc
    ON KisaKar.AttributeTypeCode = KisaKarDesc.AttributeTypeCode
   AND KisaKar.AttributeCode = KisaKarDesc.AttributeCode
   AND KisaKar.ItemTypeCode = KisaKarDesc.ItemTypeCode
WHERE a.CurrAccCode ILIKE $1::text
  AND a.InvoiceDate BETWEEN dbo.mssql_date($2::text) AND dbo.mssql_date($3::text)
  AND {{ACCOUNT_SCOPE}}
  AND (
      {{ALL_KINDS}}
      OR EXISTS (
          SELECT 1
          FROM trCurrAccBookATAttribute f
          WHERE f.CurrAccBookID = a.CurrAccBookID
            AND f.AttributeTypeCode = 1
            AND f.AttributeCode IN ({{PARISLEMLER}})
      )
  )
GROUP BY a.InvoiceDate, a.InvoiceNumber, a.ItemCode, a.ColorCode
ORDER BY Belge_Tarihi, Belge_Ref_Numarasi, Urun_Kodu
