-- Active customers of company 1 with their main group, market,
-- representative, country and currency, ordered by name.
-- The PIYASA_FILTER placeholder below stands for the market condition spliced in as text: 1=1, 1=0 or f.CustomerAtt01 IN ('IST','ANK').
-- params: none
-- Names sort in Turkish order with customers without a name first, as under
-- the ERP's Turkish collation.
-- WITH (NOLOCK) has no counterpart: readers never block here.
SELECT
    c.CurrAccTypeCode,
    c.CurrAccCode AS Cari_Kod,
    COALESCE(d.CurrAccDescription, '') AS Cari_Ad,
    dbo.HG_Temizlik(COALESCE(ag.AttributeDescription, '')) AS Musteri_Ana_Grubu,
    dbo.HG_Temizlik(COALESCE(py.AttributeDescription, '')) AS Piyasa,
    dbo.HG_Temizlik(COALESCE(mt.AttributeDescription, '')) AS Musteri_Temsilcisi,
    dbo.HG_Temizlik(COALESCE(ul.AttributeDescription, '')) AS Ulke,
    COALESCE(c.CurrencyCode, '') AS Doviz_Cinsi
FROM cdCurrAcc c
LEFT JOIN cdCurrAccDesc d ON c.CurrAccCode = d.CurrAccCode
LEFT JOIN CustomerAttributesFilter f ON c.CurrAccCode = f.CurrAccCode
LEFT JOIN cdCurrAccAttributeDesc ag
    ON ag.CurrAccTypeCode = 3 AND ag.AttributeTypeCode = 8 AND ag.AttributeCode = f.CustomerAtt08 AND ag.LangCode = 'TR'
LEFT JOIN cdCurrAccAttributeDesc py
    ON py.CurrAccTypeCode = 3 AND py.AttributeTypeCode = 1 AND py.AttributeCode = f.CustomerAtt01 AND py.LangCode = 'TR'
LEFT JOIN cdCurrAccAttributeDesc mt
    ON mt.CurrAccTypeCode = 3 AND mt.AttributeTypeCode = 2 AND mt.AttributeCode = f.CustomerAtt02 AND mt.LangCode = 'TR'
LEFT JOIN cdCurrAccAttributeDesc ul
    ON ul.CurrAccTypeCode = 3 AND ul.AttributeTypeCode = 5 AND ul.AttributeCode = f.CustomerAtt05 AND ul.LangCode = 'TR'
WHERE c.CompanyCode = 1
  AND c.CurrAccTypeCode = 3
  AND c.IsBlocked = false
  AND {{PIYASA_FILTER}}
ORDER BY d.CurrAccDescription COLLATE "tr-TR-x-icu" NULLS FIRST
