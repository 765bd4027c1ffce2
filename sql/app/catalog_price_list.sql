SELECT mmitem.code AS ModelCode, sdprc.crn AS CurrencyCode, sdprc.prc AS Price,
       sdprc.sdprcgrp_id AS PriceGroupID, TO_CHAR(sdprc.zlins_dttm, 'YYYY-MM-DD') AS LastUpdate
FROM sdprc LEFT JOIN mmitem ON sdprc.mmitem_id = mmitem.id
WHERE mmitem.code = $1 AND sdprc.prc IS NOT NULL AND sdprc.prc > 0 AND sdprc.crn = $2
  AND sdprc.sdprcgrp_id = 1
ORDER BY sdprc.zlins_dttm DESC LIMIT 1
