-- Initialisation of system maintenance: empties every record table of the
-- units, members and applicants and the transfer register, leaving the
-- metadata, code tables, users and saved queries. One procedure call is one
-- transaction, so a failure leaves everything in place.
CREATE OR REPLACE PROCEDURE pro_clearinfo()
LANGUAGE plpgsql AS $$
DECLARE
    t text;
BEGIN
    FOR t IN
        SELECT c.relname
        FROM os_table o
        JOIN pg_catalog.pg_class c ON c.relname = lower(o.name) AND c.relkind = 'r'
        JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace AND n.nspname = 'public'
        WHERE trim(o.businesstype) IN ('A', 'C', 'D')
        ORDER BY o.businesstype DESC, o.name
    LOOP
        EXECUTE format('DELETE FROM public.%I', t);
    END LOOP;
    IF to_regclass('public.sys_partymember_transfer') IS NOT NULL THEN
        DELETE FROM public.sys_partymember_transfer;
    END IF;
END $$;
