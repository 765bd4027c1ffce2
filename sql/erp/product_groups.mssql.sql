-- Every product's code with the groups and fits an order line shows: first,
-- main and sub group, fit 1 and fit 2. Read as a whole and kept for a short
-- while (PRODUCT_GROUP_CACHE_SECONDS), so that reading an order does not
-- scan the product function once more for every order.
-- params: none
SELECT
    P.ProductCode,
    P.ProductAtt42Desc,
    P.ProductAtt01Desc,
    P.ProductAtt02Desc,
    P.ProductAtt38Desc,
    P.ProductAtt39Desc
FROM ProductFilterWithDescription('TR') AS P
