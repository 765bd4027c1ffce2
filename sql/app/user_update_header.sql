UPDATE mk_dfusr SET username = $2, is_active = $3, full_name = $4, email = $5, mobile = $6,
                    address = NULLIF($7, ''), updated_at = NOW()
WHERE id = $1
RETURNING id
