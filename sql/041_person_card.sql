-- pro_InsertPersonRecord(key): run by the person cards after a person's
-- save, inside the save's transaction. It refuses a key no person has, so a
-- card never reports a save whose person row is missing; the rows a person
-- keeps in the other sets are written by the card itself.
CREATE OR REPLACE PROCEDURE pro_insertpersonrecord(_as_id text)
LANGUAGE plpgsql AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM a01 WHERE a0000 = _as_id) THEN
        RAISE EXCEPTION 'pro_InsertPersonRecord: no person "%"', _as_id;
    END IF;
END $$;
