-- The views VWA02 ... VWD05 offer the columns of their information sets to
-- statements written against the views. A view made with SELECT * keeps the
-- column list of the moment it was made, so schema changes drop the views
-- before they alter a table and create them again afterwards.

CREATE OR REPLACE FUNCTION tessaly_view_tables()
RETURNS TABLE (view_name text, table_name text) LANGUAGE sql IMMUTABLE
AS $$
    VALUES ('vwa02', 'a02'), ('vwa06', 'a06'), ('vwa08', 'a08'), ('vwa14', 'a14'),
           ('vwa98', 'a98'), ('vwc06', 'c06'), ('vwd05', 'd05')
$$;

CREATE OR REPLACE FUNCTION tessaly_drop_views()
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    v record;
BEGIN
    FOR v IN SELECT * FROM tessaly_view_tables() LOOP
        EXECUTE format('DROP VIEW IF EXISTS %I', v.view_name);
    END LOOP;
END $$;

CREATE OR REPLACE FUNCTION tessaly_create_views()
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    v record;
BEGIN
    FOR v IN SELECT * FROM tessaly_view_tables() LOOP
        IF to_regclass(format('public.%I', v.table_name)) IS NOT NULL THEN
            EXECUTE format('CREATE OR REPLACE VIEW %I AS SELECT * FROM %I', v.view_name, v.table_name);
        END IF;
    END LOOP;
END $$;

CREATE OR REPLACE FUNCTION tessaly_refresh_views()
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    PERFORM tessaly_drop_views();
    PERFORM tessaly_create_views();
END $$;

SELECT tessaly_refresh_views();
