-- Name initials read the surname as a surname.
--
-- T_DICT_HZ holds one reading per character, the most frequent one, which
-- serves code names and given names. A surname often has a reading of its
-- own (曾 zeng, not ceng; 单 shan, not dan), and a compound surname reads as
-- one (尉迟 yu chi, 长孙 zhang sun). T_DICT_SURNAME holds those surnames: XM
-- the surname of one or two characters, HZPY one syllable per character,
-- separated by a blank, in the form of T_DICT_HZ. A name takes the readings
-- of the longest surname it starts with; code names are unchanged.
--
-- AKKY, the initials of A0101, was narrower than the name (20 against 30):
-- it is widened to the name's width, and every person's initials are made
-- again with the surname readings.

CREATE TABLE t_dict_surname (
    xm   character varying(2)  NOT NULL PRIMARY KEY,
    hzpy character varying(20) NOT NULL
);

INSERT INTO t_dict_surname (xm, hzpy) VALUES
    -- single surnames whose reading differs from the common one
    ('曾', 'zeng'), ('单', 'shan'), ('解', 'xie'),   ('仇', 'qiu'),  ('朴', 'piao'),
    ('区', 'ou'),   ('查', 'zha'),  ('盖', 'ge'),    ('乐', 'yue'),  ('缪', 'miao'),
    ('种', 'chong'),('秘', 'bi'),   ('召', 'shao'),  ('繁', 'po'),   ('员', 'yun'),
    ('黑', 'he'),   ('能', 'nai'),  ('都', 'du'),    ('重', 'chong'),('句', 'gou'),
    ('折', 'she'),  ('洗', 'xian'), ('藏', 'zang'),  ('牟', 'mou'),  ('薄', 'bo'),
    ('宓', 'fu'),   ('佴', 'nai'),  ('蕃', 'pi'),    ('祭', 'zhai'), ('角', 'jue'),
    -- compound surnames
    ('欧阳', 'ou yang'),    ('司马', 'si ma'),      ('尉迟', 'yu chi'),     ('上官', 'shang guan'),
    ('诸葛', 'zhu ge'),     ('东方', 'dong fang'),  ('皇甫', 'huang fu'),   ('慕容', 'mu rong'),
    ('长孙', 'zhang sun'),  ('万俟', 'mo qi'),      ('单于', 'chan yu'),    ('令狐', 'ling hu'),
    ('宇文', 'yu wen'),     ('澹台', 'tan tai'),    ('公孙', 'gong sun'),   ('夏侯', 'xia hou'),
    ('闻人', 'wen ren'),    ('司徒', 'si tu'),      ('司空', 'si kong'),    ('轩辕', 'xuan yuan'),
    ('呼延', 'hu yan'),     ('端木', 'duan mu'),    ('南宫', 'nan gong'),   ('西门', 'xi men'),
    ('独孤', 'du gu'),      ('拓跋', 'tuo ba'),     ('钟离', 'zhong li'),   ('濮阳', 'pu yang'),
    ('太史', 'tai shi'),    ('申屠', 'shen tu'),    ('公冶', 'gong ye'),    ('宗政', 'zong zheng'),
    ('淳于', 'chun yu'),    ('赫连', 'he lian'),    ('乐正', 'yue zheng'),  ('亓官', 'qi guan'),
    ('鲜于', 'xian yu'),    ('闾丘', 'lv qiu'),     ('司寇', 'si kou'),     ('仉督', 'zhang du'),
    ('子车', 'zi ju'),      ('颛孙', 'zhuan sun'),  ('巫马', 'wu ma'),      ('公西', 'gong xi'),
    ('漆雕', 'qi diao'),    ('壤驷', 'rang si'),    ('公良', 'gong liang'), ('段干', 'duan gan'),
    ('百里', 'bai li'),     ('东郭', 'dong guo'),   ('东门', 'dong men'),   ('梁丘', 'liang qiu'),
    ('左丘', 'zuo qiu'),    ('第五', 'di wu'),      ('羊舌', 'yang she'),   ('微生', 'wei sheng'),
    ('谷梁', 'gu liang'),   ('宰父', 'zai fu'),     ('夹谷', 'jia gu'),     ('公羊', 'gong yang');

-- The initials of a person's name, in upper case: the surname it starts with
-- (two characters before one) by T_DICT_SURNAME, the rest as
-- tessaly_spelling. The program's TPinyinDictionary::NameInitials does the
-- same in memory.
CREATE OR REPLACE FUNCTION tessaly_name_initials(name text)
RETURNS text LANGUAGE sql STABLE
AS $$
    WITH surname AS (
        SELECT s.xm, s.hzpy FROM t_dict_surname s
        WHERE left(COALESCE(name, ''), char_length(s.xm)) = s.xm
        ORDER BY char_length(s.xm) DESC
        LIMIT 1
    )
    SELECT COALESCE((SELECT string_agg(upper(left(r.syllable, 1)), '' ORDER BY r.position)
                     FROM surname, unnest(string_to_array(surname.hzpy, ' ')) WITH ORDINALITY AS r(syllable, position)),
                    '')
        || tessaly_spelling(substr(COALESCE(name, ''), COALESCE((SELECT char_length(xm) FROM surname), 0) + 1))
$$;

DO $$
DECLARE
    name_size     integer;
    initials_size integer;
BEGIN
    SELECT fieldsize INTO name_size FROM os_field WHERE upper(tablename) = 'A01' AND upper(fieldname) = 'A0101';
    SELECT atttypmod - 4 INTO initials_size FROM pg_attribute
    WHERE attrelid = 'a01'::regclass AND attname = 'akky';
    -- Never narrower: a width an administrator chose stays.
    IF name_size > initials_size THEN
        EXECUTE format('ALTER TABLE a01 ALTER COLUMN akky TYPE character varying(%s)', name_size);
        UPDATE os_field SET fieldsize = name_size WHERE upper(tablename) = 'A01' AND upper(fieldname) = 'AKKY';
        initials_size := name_size;
    END IF;
    UPDATE a01 SET akky = left(tessaly_name_initials(trim(a0101)), initials_size)
    WHERE COALESCE(trim(a0101), '') <> ''
      AND akky IS DISTINCT FROM left(tessaly_name_initials(trim(a0101)), initials_size);
END $$;
