-- The market codes of role $1, sorted, as POST /api/roles/{id}/piyasalar takes
-- them (stored unchecked, so also codes that name no market). No row: no such
-- role; a role without markets gives one row with a NULL code.
SELECT rp.piyasa_code FROM dfrole r
LEFT JOIN dfrole_piyasa rp ON rp.dfrole_id = r.id AND rp.is_allowed
WHERE r.id = $1
ORDER BY rp.piyasa_code
