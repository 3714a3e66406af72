-- Compatibility objects: the functions, catalogue view and routines that the
-- system's own statements and users' saved SQL rely on.

-- ISNULL(value, default): the first argument unless it is NULL.
CREATE OR REPLACE FUNCTION isnull(anycompatible, anycompatible)
RETURNS anycompatible LANGUAGE sql IMMUTABLE PARALLEL SAFE
AS $$ SELECT COALESCE($1, $2) $$;

CREATE OR REPLACE FUNCTION lcase(text)
RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
AS $$ SELECT lower($1) $$;

-- SUBSTR on a date reads the date as 'YYYY-MM-DD'.
CREATE OR REPLACE FUNCTION substr(date, integer)
RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
AS $$ SELECT substr(to_char($1, 'YYYY-MM-DD'), $2) $$;

CREATE OR REPLACE FUNCTION substr(date, integer, integer)
RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
AS $$ SELECT substr(to_char($1, 'YYYY-MM-DD'), $2, $3) $$;

-- The catalogue the system asks for existing tables: names in upper case,
-- as the tables were created.
CREATE SCHEMA IF NOT EXISTS sys_catalog;
CREATE OR REPLACE VIEW sys_catalog.sys_class AS
SELECT upper(c.relname::text) AS relname,
       c.relkind::text AS relkind,
       upper(n.nspname::text) AS nspname,
       c.reltuples AS reltuples
FROM pg_catalog.pg_class c
JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
WHERE n.nspname = 'public';

-- Refreshes the planner's statistics of the whole database.
CREATE OR REPLACE PROCEDURE proc_analyze(mode text DEFAULT 'ANALYZE')
LANGUAGE plpgsql AS $$
BEGIN
    IF upper(coalesce(mode, 'ANALYZE')) <> 'ANALYZE' THEN
        RAISE EXCEPTION 'proc_analyze: unknown mode %', mode;
    END IF;
    EXECUTE 'ANALYZE';
END $$;

-- '1' when a unit code lies in the session's unit range (the setting
-- tessaly.unit_range holds the range's root code; empty means every unit).
-- Parallel workers get the session's settings, so statements using it may
-- still be planned in parallel.
CREATE OR REPLACE FUNCTION uf_isinunitrange(code text)
RETURNS text LANGUAGE sql STABLE PARALLEL SAFE
AS $$
    SELECT CASE
        WHEN coalesce(current_setting('tessaly.unit_range', true), '') = '' THEN '1'
        WHEN $1 LIKE replace(replace(current_setting('tessaly.unit_range', true), '%', '\%'), '_', '\_') || '%' THEN '1'
        ELSE '0' END
$$;

-- Routines whose bodies arrive with the record tables of the standard
-- database. Until then they refuse loudly instead of pretending success.
CREATE OR REPLACE PROCEDURE pro_insertpersonrecord(_as_id text)
LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION 'pro_InsertPersonRecord needs the record tables of the standard database';
END $$;

CREATE OR REPLACE PROCEDURE pro_insertorgrecord(_as_id text)
LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION 'pro_InsertOrgRecord needs the record tables of the standard database';
END $$;

CREATE OR REPLACE PROCEDURE pro_delinfo(_as_id text, _as_type text)
LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION 'Pro_DelInfo needs the record tables of the standard database';
END $$;

CREATE OR REPLACE PROCEDURE pro_clearinfo()
LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION 'PRO_CLEARINFO needs the record tables of the standard database';
END $$;

CREATE OR REPLACE PROCEDURE pro_modifyorgcode(_as_key text, _as_oldid text, _as_newid text,
                                              _as_name text, _as_code text)
LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION 'PRO_MODIFYORGCODE needs the record tables of the standard database';
END $$;
