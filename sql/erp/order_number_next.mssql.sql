-- Draws the next wholesale order number: "1-WS-3-" and the sequence value
-- padded with zeros to at least five digits. Values past 99999 keep all
-- their digits, so numbers never wrap and repeat.
-- params: none
SELECT CONCAT('1-WS-3-', FORMAT(NEXT VALUE FOR VARNE_V3.dbo.Seq_OrderNumber_WS, '00000')) AS OrderNumber
