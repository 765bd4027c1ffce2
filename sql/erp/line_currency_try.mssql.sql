-- Writes (inserts or updates) a foreign-currency line's row in Turkish lira:
-- the document currency's amounts converted with the line's rate.
-- params: $1=@p1 $2=@p2 $3=@p3 $4=@p4 $5=@p5 $6=@p6 $7=@p7 $8=@p8 $9=@p9 $10=@p10 $11=@p11 $12=@p12 $13=@p13 $14=@p14 $15=@p15
MERGE VARNE_V3.dbo.trOrderLineCurrency AS T
USING (SELECT @p1 AS OrderLineID,'TRY' AS CurrencyCode) AS S
ON T.OrderLineID=S.OrderLineID AND T.CurrencyCode=S.CurrencyCode
WHEN MATCHED THEN UPDATE SET
    RelationCurrencyCode=@p2, ExchangeRate=@p3, PriceVI=@p4, AmountVI=@p5, Price=@p6, Amount=@p7,
    LDiscount1=@p8, TDiscount1=@p9, TaxBase=@p10, Pct=@p11, Vat=@p12, VatDeducation=@p13, NetAmount=@p14,
    LastUpdatedUserName=@p15, LastUpdatedDate=GETDATE()
WHEN NOT MATCHED THEN INSERT (
    OrderLineID, CurrencyCode, RelationCurrencyCode, ExchangeRate, PriceVI, AmountVI, Price, Amount,
    LDiscount1, TDiscount1, TaxBase, Pct, Vat, VatDeducation, NetAmount, CreatedUserName, CreatedDate
) VALUES (
    @p1, 'TRY', @p2, @p3, @p4, @p5, @p6, @p7, @p8, @p9, @p10, @p11, @p12, @p13, @p14, @p15, GETDATE()
);
