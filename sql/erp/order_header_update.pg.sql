-- The header columns an order update may change.
-- params: $1=@p1 $2=@p2 $3=@p3 $4=@p4 $5=@p5 $6=@p6 $7=@p7 $8=@p8 $9=@p9 $10=@p10 $11=@p11
UPDATE dbo.trOrderHeader SET
    OrderDate=$1, OrderTime=$2, AverageDueDate=$3, Description=$4, InternalDescription=$5,
    DocCurrencyCode=$6, LocalCurrencyCode=$7, ExchangeRate=$8, LastUpdatedUserName=$9, LastUpdatedDate=$10
WHERE OrderHeaderID=$11
