-- Active customers of company 1 with their main group, market,
-- representative, country and currency, ordered by name.
-- The PIYASA_FILTER placeholder below stands for the market condition spliced in as text: 1=1, 1=0 or f.CustomerAtt01 IN ('IST','ANK').
-- params: none
SELECT
    c.CurrAccTypeCode,
    c.CurrAccCode AS Cari_Kod,
    ISNULL(d.CurrAccDescription, '') AS Cari_Ad,
    dbo.HG_Temizlik(ISNULL(ag.AttributeDescription, '')) AS Musteri_Ana_Grubu,
    dbo.HG_Temizlik(ISNULL(py.AttributeDescription, '')) AS Piyasa,
    dbo.HG_Temizlik(ISNULL(mt.AttributeDescription, '')) AS Musteri_Temsilcisi,
    dbo.HG_Temizlik(ISNULL(ul.AttributeDescription, '')) AS Ulke,
    ISNULL(c.CurrencyCode, '') AS Doviz_Cinsi
FROM cdCurrAcc c
LEFT JOIN cdCurrAccDesc d ON c.CurrAccCode = d.CurrAccCode
LEFT JOIN CustomerAttributesFilter f ON c.CurrAccCode = f.CurrAccCode
LEFT JOIN cdCurrAccAttributeDesc ag WITH (NOLOCK)
    ON ag.CurrAccTypeCode = 3 AND ag.AttributeTypeCode = 8 AND ag.AttributeCode = f.CustomerAtt08 AND ag.LangCode = 'TR'
LEFT JOIN cdCurrAccAttributeDesc py WITH (NOLOCK)
    ON py.CurrAccTypeCode = 3 AND py.AttributeTypeCode = 1 AND py.AttributeCode = f.CustomerAtt01 AND py.LangCode = 'TR'
LEFT JOIN cdCurrAccAttributeDesc mt WITH (NOLOCK)
    ON mt.CurrAccTypeCode = 3 AND mt.AttributeTypeCode = 2 AND mt.AttributeCode = f.CustomerAtt02 AND mt.LangCode = 'TR'
LEFT JOIN cdCurrAccAttributeDesc ul WITH (NOLOCK)
    ON ul.CurrAccTypeCode = 3 AND ul.AttributeTypeCode = 5 AND ul.AttributeCode = f.CustomerAtt05 AND ul.LangCode = 'TR'
WHERE c.CompanyCode = 1
  AND c.CurrAccTypeCode = 3
  AND c.IsBlocked = 0
  AND {{PIYASA_FILTER}}
ORDER BY d.CurrAccDescription
