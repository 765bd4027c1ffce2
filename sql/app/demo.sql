-- Demo data for the application database. Load after schema.sql into a
-- fresh database:
--   psql -v ON_ERROR_STOP=1 -d reruva2v -f sql/app/demo.sql
-- Re-running it is harmless: every insert skips rows that already exist.
--
-- Demo logins, one per line: user name, password, role code. The run script
-- reads these lines to print how to log in; keep their shape.
-- demo-login: admin Demo.Admin2026 admin
-- demo-login: ayse.demir Satis.Ayse2026 sales
-- demo-login: mehmet.kaya Satis.Mehmet2026 sales
-- demo-login: burak.sahin Satis.Burak2026 sales
-- demo-login: zeynep.arslan Finans.Zeynep2026 finance
-- demo-login: elif.ozturk Gecici.Elif2026 viewer
-- demo-login: fatma.celik Fatma.2019 sales
-- demo-login: hasan.koc Hasan.2020 finance
-- Not usable for login (kept to show the refusal paths):
--   emine.sari / Emine.2018   older user, inactive
--   hakan.celik / Satis.Hakan2026   application user, inactive
--   selin.koc (no password yet; created by an administrator)
--
-- Notes:
--   * elif.ozturk must change the password after logging in.
--   * fatma.celik (plain-text password) and hasan.koc ($2y$ bcrypt) exist only
--     in the older table dfusr; the first login migrates them into mk_dfusr
--     with their dfusr id and forces a password change. Their roles, markets
--     and ERP links are prepared under that id.
--   * Bcrypt hashes are computed at load time (pgcrypto, cost 10).

BEGIN;

CREATE EXTENSION IF NOT EXISTS pgcrypto;

-- Roles (3 = administrator) ------------------------------------------------
INSERT INTO dfrole (id, code, title) VALUES
    (1, 'sales',   'Satış Temsilcisi'),
    (2, 'finance', 'Finans'),
    (3, 'admin',   'Sistem Yöneticisi'),
    (4, 'viewer',  'İzleyici')
ON CONFLICT DO NOTHING;

-- Departments -------------------------------------------------------------
INSERT INTO mk_dprt (id, code, title, is_active) VALUES
    (1, 'SATIS',       'Yurt İçi Satış',      true),
    (2, 'IHRACAT',     'İhracat',             true),
    (3, 'FINANS',      'Finans ve Muhasebe',  true),
    (4, 'BILGI_ISLEM', 'Bilgi İşlem',         true),
    (5, 'YONETIM',     'Yönetim',             true),
    (6, 'PERAKENDE',   'Perakende (kapandı)', false)
ON CONFLICT DO NOTHING;

-- Markets; codes match CustomerAtt01 of the ERP customers --------------------
INSERT INTO mk_sales_piy (code, title, is_active) VALUES
    ('IST', 'İstanbul', true),
    ('ANK', 'Ankara',   true),
    ('IZM', 'İzmir',    true),
    ('IHR', 'İhracat',  true)
ON CONFLICT DO NOTHING;

-- ERP (Nebim) user accounts -----------------------------------------------
INSERT INTO mk_nebim_user (id, username, user_group_code, is_active) VALUES
    (1, 'KEMAL',       '100', true),
    (2, 'AYSE',        '300', true),
    (3, 'MEHMET',      '3',   true),
    (4, 'ZEYNEP',      '200', true),
    (5, 'FATMA',       '3',   true),
    (6, 'DEPO',        '5',   false),  -- inactive: not offered in the lookup
    (7, 'ENTEGRASYON', NULL,  true)    -- no group: not offered in the lookup
ON CONFLICT DO NOTHING;

-- Modules -----------------------------------------------------------------
INSERT INTO mk_sys_modules (id, code, name) VALUES
    (1, 'auth',     'Oturum'),
    (2, 'system',   'Sistem'),
    (3, 'user',     'Kullanıcı Yönetimi'),
    (4, 'customer', 'Müşteriler'),
    (5, 'finance',  'Finans'),
    (6, 'order',    'Siparişler'),
    (7, 'admin',    'Yönetim')
ON CONFLICT DO NOTHING;

-- Route table as the service registers it at start-up; loading it here lets
-- the permission screens and the admin department grants work before the
-- first start. The service rewrites module and action on every start.
INSERT INTO mk_sys_routes (path, method, module_code, action) VALUES
    ('/api/auth/login', 'POST', 'auth', 'login'),
    ('/api/auth/refresh', 'POST', 'auth', 'refresh'),
    ('/api/password/change', 'POST', 'system', 'update'),
    ('/api/activity-logs', 'GET', 'user', 'view'),
    ('/api/test-mail', 'POST', 'user', 'insert'),
    ('/api/roles/{id}/permissions', 'GET', 'user', 'update'),
    ('/api/roles/{id}/permissions', 'POST', 'user', 'update'),
    ('/api/users/{id}/permissions', 'GET', 'user', 'update'),
    ('/api/users/{id}/permissions', 'POST', 'user', 'update'),
    ('/api/users/{id}/permissions/effective', 'GET', 'user', 'update'),
    ('/api/permissions/routes', 'GET', 'system', 'view'),
    ('/api/permissions/effective', 'GET', 'system', 'view'),
    ('/api/permissions/matrix', 'GET', 'system', 'view'),
    ('/api/role-dept-permissions/list', 'GET', 'user', 'update'),
    ('/api/roles/{roleId}/departments/{deptCode}/permissions', 'GET', 'user', 'update'),
    ('/api/roles/{roleId}/departments/{deptCode}/permissions', 'POST', 'user', 'update'),
    ('/api/users/list', 'GET', 'user', 'view'),
    ('/api/users', 'POST', 'user', 'insert'),
    ('/api/users/{id}', 'GET', 'user', 'update'),
    ('/api/users/{id}', 'PUT', 'user', 'update'),
    ('/api/users/{id}/admin-reset-password', 'POST', 'user', 'update'),
    ('/api/users/{id}/send-password-mail', 'POST', 'user', 'update'),
    ('/api/users/create', 'POST', 'user', 'insert'),
    ('/api/lookups/roles', 'GET', 'user', 'view'),
    ('/api/lookups/departments', 'GET', 'user', 'view'),
    ('/api/lookups/nebim-users', 'GET', 'user', 'view'),
    ('/api/lookups/piyasalar', 'GET', 'user', 'view'),
    ('/api/lookups/users-perm', 'GET', 'user', 'view'),
    ('/api/lookups/roles-perm', 'GET', 'user', 'view'),
    ('/api/lookups/departments-perm', 'GET', 'user', 'view'),
    ('/api/lookups/modules', 'GET', 'user', 'view'),
    ('/api/accounts', 'GET', 'customer', 'view'),
    ('/api/customer-list', 'GET', 'customer', 'view'),
    ('/api/today-currency', 'GET', 'finance', 'view'),
    ('/api/export-pdf', 'GET', 'finance', 'export'),
    ('/api/exportstamentheaderreport-pdf', 'GET', 'finance', 'export'),
    ('/api/statements', 'GET', 'finance', 'view'),
    ('/api/statements/{id}/details', 'GET', 'finance', 'view'),
    ('/api/order/create', 'POST', 'order', 'insert'),
    ('/api/order/update', 'POST', 'order', 'update'),
    ('/api/order/get/{id}', 'GET', 'order', 'view'),
    ('/api/orders/list', 'GET', 'order', 'view'),
    ('/api/orders/close-ready', 'GET', 'order', 'update'),
    ('/api/orders/bulk-close', 'POST', 'order', 'update'),
    ('/api/orders/export', 'GET', 'order', 'export'),
    ('/api/order/check/{id}', 'GET', 'order', 'view'),
    ('/api/order/validate', 'POST', 'order', 'insert'),
    ('/api/order/pdf/{id}', 'GET', 'order', 'export'),
    ('/api/order-inventory', 'GET', 'order', 'view'),
    ('/api/orderpricelistb2b', 'GET', 'order', 'view'),
    ('/api/min-price', 'GET', 'order', 'view'),
    ('/api/products', 'GET', 'order', 'view'),
    ('/api/product-detail', 'GET', 'order', 'view'),
    ('/api/product-colors', 'GET', 'order', 'view'),
    ('/api/product-colorsize', 'GET', 'order', 'view'),
    ('/api/product-secondcolor', 'GET', 'order', 'view'),
    ('/api/roles', 'GET', 'user', 'view'),
    ('/api/departments', 'GET', 'user', 'view'),
    ('/api/piyasalar', 'GET', 'user', 'view'),
    ('/api/roles/{id}/departments', 'GET', 'user', 'update'),
    ('/api/roles/{id}/departments', 'POST', 'user', 'update'),
    ('/api/roles/{id}/piyasalar', 'GET', 'user', 'update'),
    ('/api/roles/{id}/piyasalar', 'POST', 'user', 'update'),
    ('/api/users/{id}/roles', 'POST', 'user', 'update'),
    ('/api/admin/users/{id}/piyasa-sync', 'POST', 'admin', 'user.update')
ON CONFLICT (path, method) DO NOTHING;

-- Older users (dfusr, ids below 1000000) ------------------------------------
INSERT INTO dfusr (id, code, upass, email, full_name, mobile, address, dfrole_id, is_active, force_password_change) VALUES
    (1001, 'fatma.celik', 'Fatma.2019',
        'fatma.celik@varnetekstil.com.tr', 'Fatma Çelik', '0532 411 20 19', 'Merter, İstanbul', 1, true, false),
    (1002, 'hasan.koc', '$2y$' || substr(crypt('Hasan.2020', gen_salt('bf', 10)), 5),
        'hasan.koc@varnetekstil.com.tr', 'Hasan Koç', '0533 218 40 20', 'Bayrampaşa, İstanbul', 2, true, false),
    (1003, 'emine.sari', 'Emine.2018',
        'emine.sari@varnetekstil.com.tr', 'Emine Sarı', '0535 764 10 18', 'Bağcılar, İstanbul', 1, false, false)
ON CONFLICT DO NOTHING;

-- Application users (mk_dfusr, ids from 1000000) ----------------------------
INSERT INTO mk_dfusr (id, username, email, full_name, mobile, address, is_active,
                      password_hash, force_password_change, password_updated_at) VALUES
    (1000000, 'admin', 'kemal.aydin@varnetekstil.com.tr', 'Kemal Aydın', '0532 100 00 01', 'Merkez Ofis, Güngören, İstanbul', true,
        crypt('Demo.Admin2026', gen_salt('bf', 10)), false, now()),
    (1000001, 'ayse.demir', 'ayse.demir@varnetekstil.com.tr', 'Ayşe Demir', '0532 555 12 34', NULL, true,
        crypt('Satis.Ayse2026', gen_salt('bf', 10)), false, now()),
    (1000002, 'mehmet.kaya', 'mehmet.kaya@varnetekstil.com.tr', 'Mehmet Kaya', '0533 444 56 78', 'Bornova, İzmir', true,
        crypt('Satis.Mehmet2026', gen_salt('bf', 10)), false, now()),
    (1000003, 'burak.sahin', 'burak.sahin@varnetekstil.com.tr', 'Burak Şahin', '0541 222 90 11', NULL, true,
        crypt('Satis.Burak2026', gen_salt('bf', 10)), false, now()),
    (1000004, 'zeynep.arslan', 'zeynep.arslan@varnetekstil.com.tr', 'Zeynep Arslan', '0542 333 70 45', NULL, true,
        crypt('Finans.Zeynep2026', gen_salt('bf', 10)), false, now()),
    (1000005, 'elif.ozturk', 'elif.ozturk@varnetekstil.com.tr', 'Elif Öztürk', '0543 987 65 43', NULL, true,
        crypt('Gecici.Elif2026', gen_salt('bf', 10)), true, now()),
    (1000006, 'selin.koc', 'selin.koc@varnetekstil.com.tr', 'Selin Koç', '0544 765 43 21', NULL, true,
        NULL, true, NULL),
    (1000007, 'hakan.celik', 'hakan.celik@varnetekstil.com.tr', 'Hakan Çelik', '0545 123 45 67', NULL, false,
        crypt('Satis.Hakan2026', gen_salt('bf', 10)), false, now())
ON CONFLICT DO NOTHING;

-- Roles of users (older users under their dfusr id) --------------------------
INSERT INTO dfrole_usr (dfusr_id, dfrole_id) VALUES
    (1000000, 3),
    (1000001, 1),
    (1000002, 1),
    (1000003, 1),
    (1000004, 2),
    (1000005, 4),
    (1000006, 1),
    (1000007, 1),
    (1001, 1),
    (1002, 2),
    (1003, 1)
ON CONFLICT DO NOTHING;

-- Departments of users ----------------------------------------------------
INSERT INTO dfusr_dprt (dfusr_id, dprt_id, is_active) VALUES
    (1000000, 4, true),   -- admin: Bilgi İşlem
    (1000000, 5, true),   --        Yönetim
    (1000001, 1, true),   -- ayse: Yurt İçi Satış
    (1000002, 1, true),   -- mehmet: Yurt İçi Satış
    (1000002, 2, true),   --         İhracat
    (1000003, 1, true),   -- burak: Yurt İçi Satış
    (1000003, 6, false),  --        former Perakende link, inactive
    (1000004, 3, true),   -- zeynep: Finans
    (1000005, 5, true),   -- elif: Yönetim
    (1000006, 1, true),   -- selin: Yurt İçi Satış
    (1000007, 1, true),   -- hakan: Yurt İçi Satış
    (1001, 2, true),      -- fatma: İhracat
    (1002, 3, true)       -- hasan: Finans
ON CONFLICT DO NOTHING;

-- Markets of users (admin is never limited; burak has none) -------------------
INSERT INTO dfusr_piyasa (dfusr_id, piyasa_code, is_allowed) VALUES
    (1000001, 'IST', true),
    (1000001, 'ANK', true),
    (1000002, 'IZM', true),
    (1000002, 'IST', false),  -- withdrawn market, not in force
    (1000004, 'IST', true),
    (1000004, 'ANK', true),
    (1000004, 'IZM', true),
    (1000004, 'IHR', true),
    (1000005, 'IST', true),
    (1000007, 'ANK', true),
    (1001, 'IHR', true),
    (1002, 'IST', true),
    (1002, 'IZM', true)
ON CONFLICT DO NOTHING;

-- ERP account links -----------------------------------------------------------
INSERT INTO dfusr_nebim_user (dfusr_id, mk_nebim_user_id) VALUES
    (1000000, 1),  -- admin  -> KEMAL / 100
    (1000001, 2),  -- ayse   -> AYSE / 300
    (1000002, 3),  -- mehmet -> MEHMET / 3
    (1000004, 4),  -- zeynep -> ZEYNEP / 200
    (1001, 5)      -- fatma  -> FATMA / 3
ON CONFLICT DO NOTHING;

-- Department and market lists of roles ----------------------------------------
INSERT INTO dfrole_dprt (dfrole_id, dprt_id, is_allowed) VALUES
    (1, 1, true), (1, 2, true),
    (2, 3, true),
    (3, 4, true), (3, 5, true),
    (4, 5, true)
ON CONFLICT DO NOTHING;

INSERT INTO dfrole_piyasa (dfrole_id, piyasa_code, is_allowed) VALUES
    (1, 'IST', true), (1, 'ANK', true), (1, 'IZM', true), (1, 'IHR', true),
    (2, 'IST', true), (2, 'ANK', true), (2, 'IZM', true), (2, 'IHR', true)
ON CONFLICT DO NOTHING;

-- Role grants (level 3) -----------------------------------------------------------
-- Administrator: every registered pair (start-up does the same).
INSERT INTO mk_sys_role_permissions (role_id, module_code, action, allowed)
SELECT DISTINCT 3, module_code, action, true FROM mk_sys_routes
ON CONFLICT DO NOTHING;

INSERT INTO mk_sys_role_permissions (role_id, module_code, action, allowed) VALUES
    -- every role: session and own password change
    (1, 'auth', 'login', true), (1, 'auth', 'refresh', true), (1, 'system', 'view', true), (1, 'system', 'update', true),
    (2, 'auth', 'login', true), (2, 'auth', 'refresh', true), (2, 'system', 'view', true), (2, 'system', 'update', true),
    (4, 'auth', 'login', true), (4, 'auth', 'refresh', true), (4, 'system', 'view', true), (4, 'system', 'update', true),
    -- sales: orders, customers, exchange rates; no statement export
    (1, 'order', 'view', true), (1, 'order', 'insert', true), (1, 'order', 'update', true), (1, 'order', 'export', true),
    (1, 'customer', 'view', true),
    (1, 'finance', 'view', true), (1, 'finance', 'export', false),
    -- finance: statements and exports, read-only orders
    (2, 'finance', 'view', true), (2, 'finance', 'export', true),
    (2, 'customer', 'view', true),
    (2, 'order', 'view', true), (2, 'order', 'export', true),
    -- viewer: read-only
    (4, 'order', 'view', true), (4, 'customer', 'view', true), (4, 'finance', 'view', true),
    (4, 'order', 'export', false)
ON CONFLICT DO NOTHING;

-- Role-within-department grants (level 2) -------------------------------------------
-- Administrator in every department for every registered pair (start-up does
-- the same).
INSERT INTO mk_sys_role_department_permissions (role_id, department_code, module_code, action, allowed)
SELECT 3, d.code, r.module_code, r.action, true
FROM mk_dprt d CROSS JOIN (SELECT DISTINCT module_code, action FROM mk_sys_routes) r
ON CONFLICT ON CONSTRAINT uq_role_dept_module_action DO NOTHING;

INSERT INTO mk_sys_role_department_permissions (role_id, department_code, module_code, action, allowed) VALUES
    (1, 'IHRACAT', 'finance', 'export', true),   -- export sales may print statements
    (1, 'SATIS',   'finance', 'export', false),
    (4, 'YONETIM', 'order',   'export', true),   -- management viewers may export order lists
    (2, 'FINANS',  'order',   'update', false)
ON CONFLICT ON CONSTRAINT uq_role_dept_module_action DO NOTHING;

-- User overrides (level 1) ------------------------------------------------------
INSERT INTO mk_sys_user_permissions (user_id, module_code, action, allowed) VALUES
    (1000003, 'order', 'export', false),   -- burak: no exports while on probation
    (1000004, 'order', 'update', true)     -- zeynep: may close packed orders
ON CONFLICT DO NOTHING;

-- Front-end routes per role (returned at login) -----------------------------------
INSERT INTO mkdf_rol_per (role_id, route, can_access)
SELECT 3, r, true FROM unnest(ARRAY[
    '/orders', '/orders/new', '/orders/close-ready', '/customers', '/statements',
    '/products', '/currency', '/admin/users', '/admin/permissions', '/admin/activity-logs'
]) AS r
ON CONFLICT DO NOTHING;

INSERT INTO mkdf_rol_per (role_id, route, can_access) VALUES
    (1, '/orders', true), (1, '/orders/new', true), (1, '/customers', true), (1, '/products', true),
    (1, '/currency', true), (1, '/statements', false),
    (2, '/orders', true), (2, '/customers', true), (2, '/statements', true), (2, '/currency', true),
    (4, '/orders', true), (4, '/customers', true)
ON CONFLICT DO NOTHING;

-- Prices ------------------------------------------------------------------------
INSERT INTO sdprcgrp (id, code, title) VALUES
    (1, 'TOPTAN',    'Toptan (B2B)'),
    (2, 'PERAKENDE', 'Perakende')
ON CONFLICT DO NOTHING;

INSERT INTO mmitem (id, code, title) VALUES
    (1, 'E.PNT.0001.01', 'Erkek Klasik Kumaş Pantolon'),
    (2, 'E.PNT.0002.01', 'Erkek Slim Fit Chino Pantolon'),
    (3, 'E.GML.0001.01', 'Erkek Klasik Yaka Gömlek'),
    (4, 'E.GML.0002.01', 'Erkek Slim Fit Oxford Gömlek'),
    (5, 'E.TKM.0001.01', 'Erkek Takım Elbise'),
    (6, 'C.PNT.0001.01', 'Çocuk Pantolon'),
    (7, 'C.GML.0001.01', 'Çocuk Gömlek'),
    (8, 'A.KMR.0001.01', 'Deri Kemer')
ON CONFLICT DO NOTHING;

-- Price group 1, USD and EUR, three price dates each; the newest counts.
INSERT INTO sdprc (mmitem_id, sdprcgrp_id, crn, prc, zlins_dttm)
SELECT i.id, 1, p.crn, p.prc, p.ts::timestamp
FROM (VALUES
    ('E.PNT.0001.01', 'USD', 18.50, '2025-06-02 10:00'), ('E.PNT.0001.01', 'USD', 19.90, '2025-10-01 09:30'), ('E.PNT.0001.01', 'USD', 21.40, '2026-01-05 09:00'),
    ('E.PNT.0001.01', 'EUR', 17.20, '2025-06-02 10:00'), ('E.PNT.0001.01', 'EUR', 18.40, '2025-10-01 09:30'), ('E.PNT.0001.01', 'EUR', 19.80, '2026-01-05 09:00'),
    ('E.PNT.0002.01', 'USD', 16.75, '2025-06-02 10:00'), ('E.PNT.0002.01', 'USD', 17.90, '2025-10-01 09:30'), ('E.PNT.0002.01', 'USD', 18.60, '2026-01-05 09:00'),
    ('E.PNT.0002.01', 'EUR', 15.50, '2025-06-02 10:00'), ('E.PNT.0002.01', 'EUR', 16.60, '2025-10-01 09:30'), ('E.PNT.0002.01', 'EUR', 17.20, '2026-01-05 09:00'),
    ('E.GML.0001.01', 'USD', 11.20, '2025-06-02 10:00'), ('E.GML.0001.01', 'USD', 11.90, '2025-10-01 09:30'), ('E.GML.0001.01', 'USD', 12.50, '2026-01-05 09:00'),
    ('E.GML.0001.01', 'EUR', 10.40, '2025-06-02 10:00'), ('E.GML.0001.01', 'EUR', 11.00, '2025-10-01 09:30'), ('E.GML.0001.01', 'EUR', 11.60, '2026-01-05 09:00'),
    ('E.GML.0002.01', 'USD', 13.40, '2025-06-02 10:00'), ('E.GML.0002.01', 'USD', 14.20, '2025-10-01 09:30'), ('E.GML.0002.01', 'USD', 14.90, '2026-01-05 09:00'),
    ('E.GML.0002.01', 'EUR', 12.40, '2025-06-02 10:00'), ('E.GML.0002.01', 'EUR', 13.10, '2025-10-01 09:30'), ('E.GML.0002.01', 'EUR', 13.80, '2026-01-05 09:00'),
    ('E.TKM.0001.01', 'USD', 64.00, '2025-06-02 10:00'), ('E.TKM.0001.01', 'USD', 68.50, '2025-10-01 09:30'), ('E.TKM.0001.01', 'USD', 72.00, '2026-01-05 09:00'),
    ('E.TKM.0001.01', 'EUR', 59.30, '2025-06-02 10:00'), ('E.TKM.0001.01', 'EUR', 63.40, '2025-10-01 09:30'), ('E.TKM.0001.01', 'EUR', 66.70, '2026-01-05 09:00'),
    ('C.PNT.0001.01', 'USD',  8.90, '2025-06-02 10:00'), ('C.PNT.0001.01', 'USD',  9.40, '2025-10-01 09:30'), ('C.PNT.0001.01', 'USD',  9.80, '2026-01-05 09:00'),
    ('C.PNT.0001.01', 'EUR',  8.25, '2025-06-02 10:00'), ('C.PNT.0001.01', 'EUR',  8.70, '2025-10-01 09:30'), ('C.PNT.0001.01', 'EUR',  9.10, '2026-01-05 09:00'),
    -- children's shirt: USD only, so an EUR request finds no price
    ('C.GML.0001.01', 'USD',  6.80, '2025-06-02 10:00'), ('C.GML.0001.01', 'USD',  7.20, '2025-10-01 09:30'), ('C.GML.0001.01', 'USD',  7.60, '2026-01-05 09:00'),
    ('A.KMR.0001.01', 'USD',  5.40, '2025-06-02 10:00'), ('A.KMR.0001.01', 'USD',  5.75, '2025-10-01 09:30'), ('A.KMR.0001.01', 'USD',  6.10, '2026-01-05 09:00'),
    ('A.KMR.0001.01', 'EUR',  5.00, '2025-06-02 10:00'), ('A.KMR.0001.01', 'EUR',  5.30, '2025-10-01 09:30'), ('A.KMR.0001.01', 'EUR',  5.65, '2026-01-05 09:00')
) AS p(code, crn, prc, ts)
JOIN mmitem i ON i.code = p.code
ON CONFLICT DO NOTHING;

-- Newer rows that the price look-up must ignore: a zero price, an empty
-- price and the retail group.
INSERT INTO sdprc (mmitem_id, sdprcgrp_id, crn, prc, zlins_dttm)
SELECT i.id, p.grp, p.crn, p.prc, p.ts::timestamp
FROM (VALUES
    ('E.PNT.0001.01', 1, 'USD', 0.00,  '2026-02-02 08:00'),
    ('E.GML.0001.01', 1, 'EUR', NULL::double precision, '2026-02-02 08:00'),
    ('E.PNT.0001.01', 2, 'USD', 34.90, '2026-02-02 08:00'),
    ('E.TKM.0001.01', 2, 'EUR', 119.00, '2026-02-02 08:00')
) AS p(code, grp, crn, prc, ts)
JOIN mmitem i ON i.code = p.code
ON CONFLICT DO NOTHING;

-- A few activity-log entries for the log screen -----------------------------------
INSERT INTO mk_user_activity_log (log_id, dfusr_id, username, role_code, action_type, action_category,
        action_target, description, ip_address, user_agent, session_id,
        request_started_at, request_finished_at, duration_ms, http_status, is_success, error_message,
        target_dfusr_id, target_username, change_before, change_after, created_at) VALUES
    ('5b0c1f3e-0d6a-4c1e-9a51-000000000001', 1000001, 'ayse.demir', 'sales', 'route_access', 'nav',
        '/api/orders/list', 'GET /api/orders/list', '10.0.12.34', 'Mozilla/5.0 (Windows NT 10.0; Win64; x64)', '',
        '2026-01-12 09:15:02.120+03', '2026-01-12 09:15:02.480+03', 360, 200, true, '',
        NULL, NULL, NULL, NULL, '2026-01-12 09:15:02.490+03'),
    ('5b0c1f3e-0d6a-4c1e-9a51-000000000002', 1000003, 'burak.sahin', 'sales', 'route_access', 'nav',
        '/api/orders/export', 'GET /api/orders/export', '10.0.12.41', 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_2)', '',
        '2026-01-12 10:02:11.000+03', '2026-01-12 10:02:11.015+03', 15, 403, false, 'Forbidden',
        NULL, NULL, NULL, NULL, '2026-01-12 10:02:11.020+03'),
    ('5b0c1f3e-0d6a-4c1e-9a51-000000000003', 1000000, 'admin', 'admin', 'role_change', 'user_admin',
        '/api/users/1000005/roles', 'user roles updated', '', '', '',
        NULL, NULL, NULL, NULL, true, '',
        1000005, NULL, '{"roles": [1]}', '{"roles": [4]}', '2026-01-12 11:30:45.000+03'),
    ('5b0c1f3e-0d6a-4c1e-9a51-000000000004', NULL, NULL, 'public', 'route_access', 'nav',
        '/api/auth/login', 'POST /api/auth/login', '10.0.12.50', 'Mozilla/5.0 (X11; Linux x86_64)', '',
        '2026-01-12 12:00:00.000+03', '2026-01-12 12:00:00.090+03', 90, 401, false, 'Unauthorized',
        NULL, NULL, NULL, NULL, '2026-01-12 12:00:00.100+03')
ON CONFLICT DO NOTHING;

-- Identity counters past the explicit ids above ------------------------------------
DO $$
BEGIN
    PERFORM setval(pg_get_serial_sequence('dfrole', 'id'),         (SELECT max(id) FROM dfrole));
    PERFORM setval(pg_get_serial_sequence('mk_dprt', 'id'),        (SELECT max(id) FROM mk_dprt));
    PERFORM setval(pg_get_serial_sequence('mk_nebim_user', 'id'),  (SELECT max(id) FROM mk_nebim_user));
    PERFORM setval(pg_get_serial_sequence('mk_sys_modules', 'id'), (SELECT max(id) FROM mk_sys_modules));
    PERFORM setval(pg_get_serial_sequence('sdprcgrp', 'id'),       (SELECT max(id) FROM sdprcgrp));
    PERFORM setval(pg_get_serial_sequence('mmitem', 'id'),         (SELECT max(id) FROM mmitem));
    PERFORM setval(pg_get_serial_sequence('dfusr', 'id'),          (SELECT max(id) FROM dfusr));
    -- new application users continue above the demo users, never below 1000000
    PERFORM setval(pg_get_serial_sequence('mk_dfusr', 'id'),       (SELECT max(id) FROM mk_dfusr WHERE id >= 1000000));
END
$$;

COMMIT;
