-- Change notifications for the service's authorisation caches (PostgreSQL 15).
--
-- Every running service keeps route decisions, users' market codes and
-- users' standing (active, password to change) for
-- one second at most, and listens on the channel korvel_authz_changed; each
-- notification empties its caches. These triggers send one notification per
-- statement that changes a table the decisions or the market codes come
-- from, whoever runs it (the service, another instance, an operator's SQL),
-- when its transaction commits.
--
-- Loaded after schema.sql; safe to load again (an existing installation
-- adds them with):
--   psql -v ON_ERROR_STOP=1 -d reruva2v -f sql/app/schema-authz-notify.sql

BEGIN;

CREATE OR REPLACE FUNCTION korvel_authz_changed() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM pg_notify('korvel_authz_changed', TG_TABLE_NAME);
    RETURN NULL;
END;
$$;

DO $$
DECLARE
    t text;
BEGIN
    FOREACH t IN ARRAY ARRAY[
        'mk_sys_routes',                       -- route rows
        'mk_sys_user_permissions',             -- level 1
        'mk_sys_role_department_permissions',  -- level 2
        'mk_sys_role_permissions',             -- level 3
        'dfrole', 'mk_dprt', 'mk_sales_piy',   -- roles, departments, markets
        'dfrole_usr', 'dfusr_dprt',            -- a user's role and departments
        'dfusr_piyasa'                         -- a user's markets (the market scope)
    ] LOOP
        EXECUTE format('CREATE OR REPLACE TRIGGER korvel_authz_changed
                          AFTER INSERT OR UPDATE OR DELETE ON %I
                          FOR EACH STATEMENT EXECUTE FUNCTION korvel_authz_changed()', t);
        EXECUTE format('CREATE OR REPLACE TRIGGER korvel_authz_truncated
                          AFTER TRUNCATE ON %I
                          FOR EACH STATEMENT EXECUTE FUNCTION korvel_authz_changed()', t);
    END LOOP;
END;
$$;

-- The route guard also keeps each user's standing: whether the account is
-- active and must change its password. Only those two columns notify, so
-- the login time written by every login does not empty the caches.
CREATE OR REPLACE TRIGGER korvel_authz_user_standing
    AFTER UPDATE OF is_active, force_password_change ON mk_dfusr
    FOR EACH ROW
    WHEN (OLD.is_active IS DISTINCT FROM NEW.is_active
          OR OLD.force_password_change IS DISTINCT FROM NEW.force_password_change)
    EXECUTE FUNCTION korvel_authz_changed();
CREATE OR REPLACE TRIGGER korvel_authz_changed
    AFTER DELETE ON mk_dfusr
    FOR EACH STATEMENT EXECUTE FUNCTION korvel_authz_changed();
CREATE OR REPLACE TRIGGER korvel_authz_truncated
    AFTER TRUNCATE ON mk_dfusr
    FOR EACH STATEMENT EXECUTE FUNCTION korvel_authz_changed();

COMMIT;
