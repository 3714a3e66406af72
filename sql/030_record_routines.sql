-- Routines on the records of the standard database.
--
-- Pro_DelInfo(id, type) deletes everything of one person or unit: the rows
-- of every information set of its family keyed by it, the main set last.
-- The type is the business view's name in upper case: PARTYMEMBER and
-- APPLYPARTYMEMBER delete a person by A0000 (sets of families A and C),
-- PARTYORG a unit by D0107 (family D). Sets come from the metadata, so a
-- set added on the structure screen is included; a set whose table lacks
-- the key is skipped. The caller's transaction covers the whole deletion.
CREATE OR REPLACE PROCEDURE pro_delinfo(_as_id text, _as_type text)
LANGUAGE plpgsql AS $$
DECLARE
    families text[];
    key_field text;
    main_table text;
    info_set record;
BEGIN
    CASE upper(_as_type)
    WHEN 'PARTYORG' THEN
        families := ARRAY['D'];
        key_field := 'd0107';
        main_table := 'd01';
    WHEN 'PARTYMEMBER', 'APPLYPARTYMEMBER' THEN
        families := ARRAY['A', 'C'];
        key_field := 'a0000';
        main_table := 'a01';
    ELSE
        RAISE EXCEPTION 'Pro_DelInfo: unknown record type "%"', _as_type;
    END CASE;
    FOR info_set IN
        SELECT lower(t.name) AS name
        FROM os_table t
        WHERE upper(t.businesstype) = ANY (families)
          AND lower(t.name) <> main_table
          AND EXISTS (SELECT 1 FROM information_schema.columns c
                      WHERE c.table_schema = current_schema()
                        AND c.table_name = lower(t.name)
                        AND c.column_name = key_field)
        ORDER BY t.ordernum, t.name
    LOOP
        EXECUTE format('DELETE FROM %I WHERE %I = $1', info_set.name, key_field) USING _as_id;
    END LOOP;
    EXECUTE format('DELETE FROM %I WHERE %I = $1', main_table, key_field) USING _as_id;
END $$;
