-- Spelling initials: the first letter of the pinyin of each Chinese character,
-- in upper case; a character without a dictionary row adds nothing. The
-- standard codes get their CODE_SPELLING from it.

CREATE OR REPLACE FUNCTION tessaly_spelling(name text)
RETURNS text LANGUAGE sql STABLE
AS $$
    SELECT COALESCE(string_agg(upper(left(d.hzpy, 1)), '' ORDER BY c.position), '')
    FROM unnest(string_to_array(COALESCE(name, ''), NULL)) WITH ORDINALITY AS c(ch, position)
    JOIN t_dict_hz d ON d.hz = c.ch
$$;

DO $$
DECLARE
    code_table record;
BEGIN
    FOR code_table IN
        SELECT t.name FROM os_table t JOIN os_business b ON b.businesstype = t.businesstype
        WHERE b.iscodegroup = 1 AND to_regclass(lower(t.name)) IS NOT NULL
    LOOP
        EXECUTE format('UPDATE %I SET code_spelling = tessaly_spelling(code_name) '
                       'WHERE COALESCE(code_spelling, '''') = ''''', lower(code_table.name));
    END LOOP;
END $$;
