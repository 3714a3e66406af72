-- Organisation codes: one unit per code, the routine that recodes a subtree,
-- and what a new unit needs.

-- A code differing only by surrounding blanks (old data carries trailing
-- ones) is the same code: the primary key alone would let both in.
--
-- Units that already share a code that way cannot be told apart by their
-- persons and sets (which hold the code trimmed or not by chance), so which
-- one keeps the code is for the administrator to decide: the upgrade stops
-- here, naming them, and changes nothing.
DO $$
DECLARE
    clashes text;
BEGIN
    SELECT string_agg(format('%s (%s)', code, variants), '; ' ORDER BY code)
    INTO clashes
    FROM (SELECT btrim(d0107) AS code,
                 string_agg(quote_literal(d0107) || ' ' || coalesce(d0101, ''), ', ' ORDER BY d0107) AS variants
          FROM d01
          GROUP BY btrim(d0107)
          HAVING count(*) > 1) shared;
    IF clashes IS NOT NULL THEN
        RAISE EXCEPTION 'units share a code that differs only by blanks: %. Give each of them a code of its own '
                        'and upgrade again; the database was not changed.', clashes;
    END IF;
END $$;

CREATE UNIQUE INDEX IF NOT EXISTS d01_d0107_trimmed ON d01 (btrim(d0107));

-- pro_InsertOrgRecord(code): the rows a new unit keeps in every set that
-- always holds one (as the information sheet leaves after deleting the last
-- row): D05 and D30. D16 gets none: its rows are the units the card's unit
-- list shows and counts, and an empty one would count as a unit.
CREATE OR REPLACE PROCEDURE pro_insertorgrecord(_as_id text)
LANGUAGE plpgsql AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM d01 WHERE btrim(d0107) = btrim(_as_id)) THEN
        RAISE EXCEPTION 'pro_InsertOrgRecord: no organisation "%"', _as_id;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM d05 WHERE d0107 = _as_id) THEN
        INSERT INTO d05(d0107, d0501, d0507) VALUES (_as_id, '', '');
    END IF;
    IF NOT EXISTS (SELECT 1 FROM d30 WHERE d0107 = _as_id) THEN
        INSERT INTO d30(d0107, d3004, sortid) VALUES (_as_id, '', 1);
    END IF;
END $$;

-- PRO_MODIFYORGCODE(key, old, new, name, code): gives every organisation
-- code that is the old code or lies below it ("<old>.…") the new prefix, in
-- one statement's transaction: a failure anywhere changes nothing.
--
-- The columns holding organisation codes are those OS_LOOKUP lets look up
-- D0107 (an administrator's new sets included), the ones named below in
-- case the lookups lack them, D01's own key, the users' units, the transfer
-- register and the report and range tables. A column whose table does not
-- exist (yet) is skipped. Codes are matched whole-section, so "001.002"
-- does not touch "001.0021". Returns the number of values changed.
--
-- Only organisation codes (key "D0107") are recoded; the name and code
-- arguments, used by other keys elsewhere, are accepted and ignored.
DROP PROCEDURE IF EXISTS pro_modifyorgcode(text, text, text, text, text);
CREATE OR REPLACE FUNCTION pro_modifyorgcode(_as_key text, _as_oldid text, _as_newid text,
                                             _as_name text, _as_code text)
RETURNS integer LANGUAGE plpgsql AS $$
DECLARE
    old_code text := btrim(coalesce(_as_oldid, ''));
    new_code text := btrim(coalesce(_as_newid, ''));
    target record;
    changed integer;
    total integer := 0;
BEGIN
    IF upper(btrim(coalesce(_as_key, ''))) <> 'D0107' THEN
        RAISE EXCEPTION 'PRO_MODIFYORGCODE recodes organisation codes (D0107) only, not "%"', _as_key;
    END IF;
    IF old_code = '' OR new_code = '' THEN
        RAISE EXCEPTION 'PRO_MODIFYORGCODE needs the old and the new code';
    END IF;
    IF length(old_code) > 150 OR length(new_code) > 150 THEN
        RAISE EXCEPTION 'PRO_MODIFYORGCODE takes codes of up to 150 characters';
    END IF;
    IF new_code = old_code THEN
        RETURN 0;
    END IF;
    IF left(new_code, length(old_code) + 1) = old_code || '.' THEN
        RAISE EXCEPTION 'an organisation cannot be recoded below itself ("%" to "%")', old_code, new_code;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM d01 WHERE btrim(d0107) = old_code) THEN
        RAISE EXCEPTION 'no organisation has the code "%"', old_code;
    END IF;

    FOR target IN
        SELECT DISTINCT c.table_name AS tab, c.column_name AS col
        FROM (
            SELECT lower(btrim(l.sourcetable)) AS tab, lower(btrim(l.sourcefield)) AS col
            FROM os_lookup l
            WHERE upper(btrim(l.fromfield)) = 'D0107' AND coalesce(btrim(l.sourcefield), '') <> ''
            UNION
            SELECT * FROM (VALUES
                ('d01', 'd0107'), ('d01', 'd0127'), ('a01', 'a0160'),
                ('c01', 'c0104'), ('c02', 'c0257'), ('c03', 'c0301'), ('c03', 'c0323'),
                ('sys_operate', 'partyorgid'),
                ('sys_partymember_transfer', 'comeoutorgname'),
                ('sys_partymember_transfer', 'receiveorgname'),
                ('rptaddresslist', 'unitid'), ('rptcombinefetch', 'unitid'),
                ('rptcombinefetchcondition', 'unitid'), ('rptsetreportcover', 'unitid'),
                ('rptsingletmp', 'unitid'), ('rptsingletmpcondition', 'unitid'),
                ('rptreport', 'orgid'), ('rptreportremark', 'orgid'), ('rptcheckresult', 'orgid'),
                ('t_rpt_duration', 'orgid'),
                ('t_sys_unitrange', 'unitid'), ('t_sys_unitrange', 'unitrange'),
                ('t_sys_partyrange', 'unitid'), ('t_sys_partyrange', 'partyrange'),
                ('t_sys_userparm', 'pval')
            ) AS fixed(tab, col)
        ) wanted
        JOIN information_schema.columns c
          ON c.table_schema = current_schema() AND c.table_name = wanted.tab AND c.column_name = wanted.col
        WHERE c.data_type IN ('character varying', 'character', 'text')
        ORDER BY 1, 2
    LOOP
        EXECUTE format('UPDATE %I SET %I = $2 || substr(rtrim(%I), length($1) + 1) '
                       'WHERE rtrim(%I) = $1 OR left(%I, length($1) + 1) = $1 || ''.''',
                       target.tab, target.col, target.col, target.col, target.col)
            USING old_code, new_code;
        GET DIAGNOSTICS changed = ROW_COUNT;
        total := total + changed;
    END LOOP;
    RETURN total;
END $$;
