-- What the count statements of drawn report templates need: the column
-- dictionary their joins are read from, the unit range they are scoped by,
-- and the parts of each stored statement so that a runner can count the
-- cells sharing their tables in one pass.

-- T_DICT_COLUMN: column CNAME of table TNAME refers to REFCOL of REFTABLE.
-- Derived from the join links of the metadata, so sets added later on the
-- structure screen join as the standard ones do: every set refers to its
-- family's main table by the family key, a person to his organisation by
-- A01.A0160; a member's organisation relation places him in his branch.
CREATE OR REPLACE VIEW t_dict_column (tname, cname, reftable, refcol) AS
SELECT upper(l.totable)::varchar(30), upper(l.tofield)::varchar(30),
       upper(l.fromtable)::varchar(30), upper(l.fromfield)::varchar(30)
FROM os_tablelink l
WHERE upper(l.fromfield) = upper(l.tofield)
UNION ALL
SELECT upper(l.fromtable), upper(l.fromfield), upper(l.totable), upper(l.tofield)
FROM os_tablelink l
WHERE upper(l.fromfield) <> upper(l.tofield)
UNION ALL
SELECT 'C03'::varchar(30), 'C0301'::varchar(30), 'D01'::varchar(30), 'D0107'::varchar(30)
WHERE EXISTS (SELECT 1 FROM os_field WHERE upper(tablename) = 'C03' AND upper(fieldname) = 'C0301');

-- '1' when a unit code is the session's unit (tessaly.unit_range) or lies
-- below it; an empty setting means every unit. Codes are dotted sections,
-- so "001.001" holds "001.001.002" but not "001.0012".
CREATE OR REPLACE FUNCTION uf_isinunitrange(code text)
RETURNS text LANGUAGE sql STABLE
AS $$
    SELECT CASE
        WHEN coalesce(current_setting('tessaly.unit_range', true), '') = '' THEN '1'
        WHEN $1 = current_setting('tessaly.unit_range', true) THEN '1'
        WHEN left($1, length(current_setting('tessaly.unit_range', true)) + 1)
             = current_setting('tessaly.unit_range', true) || '.' THEN '1'
        ELSE '0' END
$$;

-- The parts a cell statement is made of (SQL holds the whole statement):
-- the counted expression, the FROM list, the scope with the table
-- conditions and the joins (shared by the cells of a table), and the
-- cell's own row and column condition, each with its parameter names.
ALTER TABLE rptsql ADD COLUMN IF NOT EXISTS countpart text;
ALTER TABLE rptsql ADD COLUMN IF NOT EXISTS frompart text;
ALTER TABLE rptsql ADD COLUMN IF NOT EXISTS sharedpart text;
ALTER TABLE rptsql ADD COLUMN IF NOT EXISTS sharedparameter text;
ALTER TABLE rptsql ADD COLUMN IF NOT EXISTS cellpart text;
ALTER TABLE rptsql ADD COLUMN IF NOT EXISTS cellparameter text;
