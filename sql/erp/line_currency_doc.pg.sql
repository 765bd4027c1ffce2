-- Writes (inserts or updates) a line's row in its document currency.
-- params: $1=@p1 $2=@p2 $3=@p3 $4=@p4 $5=@p5 $6=@p6 $7=@p7 $8=@p8 $9=@p9 $10=@p10 $11=@p11 $12=@p12 $13=@p13 $14=@p14 $15=@p15 $16=@p16
INSERT INTO dbo.trOrderLineCurrency (
    OrderLineID, CurrencyCode, RelationCurrencyCode, ExchangeRate, PriceVI, AmountVI, Price, Amount,
    LDiscount1, TDiscount1, TaxBase, Pct, Vat, VatDeducation, NetAmount, CreatedUserName, CreatedDate
) VALUES (
    $1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, LOCALTIMESTAMP
)
ON CONFLICT (OrderLineID, CurrencyCode) DO UPDATE SET
    RelationCurrencyCode=EXCLUDED.RelationCurrencyCode, ExchangeRate=EXCLUDED.ExchangeRate,
    PriceVI=EXCLUDED.PriceVI, AmountVI=EXCLUDED.AmountVI, Price=EXCLUDED.Price, Amount=EXCLUDED.Amount,
    LDiscount1=EXCLUDED.LDiscount1, TDiscount1=EXCLUDED.TDiscount1, TaxBase=EXCLUDED.TaxBase, Pct=EXCLUDED.Pct,
    Vat=EXCLUDED.Vat, VatDeducation=EXCLUDED.VatDeducation, NetAmount=EXCLUDED.NetAmount,
    LastUpdatedUserName=EXCLUDED.CreatedUserName, LastUpdatedDate=LOCALTIMESTAMP
