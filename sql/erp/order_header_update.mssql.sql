-- The header columns an order update may change.
-- params: $1=@p1 $2=@p2 $3=@p3 $4=@p4 $5=@p5 $6=@p6 $7=@p7 $8=@p8 $9=@p9 $10=@p10 $11=@p11
UPDATE VARNE_V3.dbo.trOrderHeader SET
    OrderDate=@p1, OrderTime=@p2, AverageDueDate=@p3, Description=@p4, InternalDescription=@p5,
    DocCurrencyCode=@p6, LocalCurrencyCode=@p7, ExchangeRate=@p8, LastUpdatedUserName=@p9, LastUpdatedDate=@p10
WHERE OrderHeaderID=@p11
