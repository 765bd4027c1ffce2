-- The invoice lines of the documents of a statement PDF: the lines of the
-- invoices whose numbers are listed and that belong to the statement's
-- accounts (each invoice once, even when several book entries carry its
-- number), grouped per invoice, item and colour with the five item
-- attributes.
-- @BelgeNos holds the document numbers joined with the character U+001F.
-- The ACCOUNT_SCOPE placeholder below stands for the caller's account condition spliced in as text: 1=1, or b.CurrAccCode IN (the statement_scope_accounts subquery).
-- params: $1=@StartDate $2=@EndDate $3=@Carikod $4=@BelgeNos
-- Codes match ignoring case, as under the ERP's case-insensitive collation;
-- dates are converted as SQL Server converts them (dbo.mssql_date: an empty
-- text is 1900-01-01).
WITH BookMap AS (
    SELECT DISTINCT
        b.RefNumber AS InvoiceNumber,
        b.CurrAccCode
    FROM trCurrAccBook b
    WHERE b.RefNumber = ANY (string_to_array($4::text, chr(31)))
      AND b.CurrAccCode ILIKE $3::text
      AND {{ACCOUNT_SCOPE}}
)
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
INNER JOIN BookMap bm
    ON bm.InvoiceNumber = a.InvoiceNumber
   AND bm.CurrAccCode = a.CurrAccCode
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
WHERE a.InvoiceDate BETWEEN dbo.mssql_date($1::text) AND dbo.mssql_date($2::text)
GROUP BY a.InvoiceDate, a.InvoiceNumber, a.ItemCode, a.ColorCode
ORDER BY a.InvoiceNumber, a.ItemCode, a.ColorCode
