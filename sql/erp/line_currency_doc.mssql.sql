-- Writes (inserts or updates) a line's row in its document currency.
-- params: $1=@p1 $2=@p2 $3=@p3 $4=@p4 $5=@p5 $6=@p6 $7=@p7 $8=@p8 $9=@p9 $10=@p10 $11=@p11 $12=@p12 $13=@p13 $14=@p14 $15=@p15 $16=@p16
MERGE VARNE_V3.dbo.trOrderLineCurrency AS T
USING (SELECT @p1 AS OrderLineID, @p2 AS CurrencyCode) AS S
ON T.OrderLineID=S.OrderLineID AND T.CurrencyCode=S.CurrencyCode
WHEN MATCHED THEN UPDATE SET
    RelationCurrencyCode=@p3, ExchangeRate=@p4, PriceVI=@p5, AmountVI=@p6, Price=@p7, Amount=@p8,
    LDiscount1=@p9, TDiscount1=@p10, TaxBase=@p11, Pct=@p12, Vat=@p13, VatDeducation=@p14, NetAmount=@p15,
    LastUpdatedUserName=@p16, LastUpdatedDate=GETDATE()
WHEN NOT MATCHED THEN INSERT (
    OrderLineID, CurrencyCode, RelationCurrencyCode, ExchangeRate, PriceVI, AmountVI, Price, Amount,
    LDiscount1, TDiscount1, TaxBase, Pct, Vat, VatDeducation, NetAmount, CreatedUserName, CreatedDate
) VALUES (
    @p1, @p2, @p3, @p4, @p5, @p6, @p7, @p8, @p9, @p10, @p11, @p12, @p13, @p14, @p15, @p16, GETDATE()
);
