-- Draws the next wholesale order number: "1-WS-3-" and the sequence value
-- padded with zeros to at least five digits. Values past 99999 keep all
-- their digits, so numbers never wrap and repeat.
-- params: none
SELECT '1-WS-3-' || lpad(s.v::text, greatest(5, length(s.v::text)), '0') AS OrderNumber
FROM (SELECT nextval('dbo.seq_ordernumber_ws') AS v) AS s
