-- Roster templates: one PT_STANDARD row per template of a roster kind
-- (TYPE), one PT_STANDARDCOL row per column in SORTID order; ORDERBY 1 marks
-- the column the roster is sorted by first. ONESHEET '1' makes one sheet per
-- branch; UPORDOWN 0 sorts ascending, 1 descending.
CREATE TABLE IF NOT EXISTS pt_standard (
    stddclass varchar(40) PRIMARY KEY,
    remarks   varchar(100),
    type      varchar(30) NOT NULL,
    sortid    integer,
    title     varchar(100),
    file      varchar(200),
    onesheet  varchar(1) DEFAULT '0',
    upordown integer DEFAULT 0
);

CREATE TABLE IF NOT EXISTS pt_standardcol (
    stddclass varchar(40) NOT NULL,
    caption   varchar(100),
    tablename varchar(10) NOT NULL,
    fieldname varchar(20) NOT NULL,
    sortid    integer,
    orderby   integer DEFAULT 0
);
CREATE INDEX IF NOT EXISTS pt_standardcol_stddclass ON pt_standardcol (stddclass);

-- One ready template per kind, so a new installation prints rosters at once.
INSERT INTO pt_standard (stddclass, remarks, type, sortid, title, onesheet, upordown) VALUES
    ('5B0F6A3E-0001-4C1A-9E10-000000000001', '党组织基本名册', 'PartyOrg', 1, '党组织基本名册', '0', 0),
    ('5B0F6A3E-0001-4C1A-9E10-000000000002', '班子成员名册', 'Leader', 1, '班子成员名册', '0', 0),
    ('5B0F6A3E-0001-4C1A-9E10-000000000003', '党员基本名册', 'PartyMember', 1, '党员基本名册', '1', 0),
    ('5B0F6A3E-0001-4C1A-9E10-000000000004', '申请人基本名册', 'ApplyPartyMember', 1, '申请人基本名册', '1', 0),
    ('5B0F6A3E-0001-4C1A-9E10-000000000005', '积极分子基本名册', 'ActiveMember', 1, '积极分子基本名册', '1', 0),
    ('5B0F6A3E-0001-4C1A-9E10-000000000006', '发展对象基本名册', 'ArrangedMember', 1, '发展对象基本名册', '1', 0)
ON CONFLICT (stddclass) DO NOTHING;

INSERT INTO pt_standardcol (stddclass, caption, tablename, fieldname, sortid, orderby)
SELECT v.stddclass, v.caption, v.tablename, v.fieldname, v.sortid, v.orderby
FROM (VALUES
    ('5B0F6A3E-0001-4C1A-9E10-000000000001', '党组织代码', 'D01', 'D0107', 0, 1),
    ('5B0F6A3E-0001-4C1A-9E10-000000000001', '党组织名称', 'D01', 'D0101', 1, 0),
    ('5B0F6A3E-0001-4C1A-9E10-000000000001', '组织类别', 'D01', 'D0121', 2, 0),
    ('5B0F6A3E-0001-4C1A-9E10-000000000001', '批准建立党组织日期', 'D01', 'D0144', 3, 0),
    ('5B0F6A3E-0001-4C1A-9E10-000000000001', '通讯地址', 'D01', 'D0191', 4, 0),
    ('5B0F6A3E-0001-4C1A-9E10-000000000001', '联系电话', 'D01', 'D0193', 5, 0),
    ('5B0F6A3E-0001-4C1A-9E10-000000000002', '党组织名称', 'D30', 'D0107', 0, 1),
    ('5B0F6A3E-0001-4C1A-9E10-000000000002', '届次', 'D30', 'D3001', 1, 0),
    ('5B0F6A3E-0001-4C1A-9E10-000000000002', '姓名', 'D30', 'D3004', 2, 0),
    ('5B0F6A3E-0001-4C1A-9E10-000000000002', '职务名称', 'D30', 'D3007', 3, 0),
    ('5B0F6A3E-0001-4C1A-9E10-000000000002', '批准任职日期', 'D30', 'D3017', 4, 0)
) AS v (stddclass, caption, tablename, fieldname, sortid, orderby)
WHERE NOT EXISTS (SELECT 1 FROM pt_standardcol c WHERE c.stddclass = v.stddclass);

-- The person kinds share their columns.
INSERT INTO pt_standardcol (stddclass, caption, tablename, fieldname, sortid, orderby)
SELECT t.stddclass, v.caption, v.tablename, v.fieldname, v.sortid, v.orderby
FROM pt_standard t
CROSS JOIN (VALUES
    ('姓名', 'A01', 'A0101', 0, 0),
    ('性别', 'A01', 'A0104', 1, 0),
    ('出生日期', 'A01', 'A0107A', 2, 0),
    ('民族', 'A01', 'A0117', 3, 0),
    ('籍贯', 'A01', 'A0111', 4, 0),
    ('人员状态', 'A01', 'A0159', 5, 0),
    ('家庭住址', 'A01', 'A0121', 6, 0)
) AS v (caption, tablename, fieldname, sortid, orderby)
WHERE t.stddclass IN ('5B0F6A3E-0001-4C1A-9E10-000000000003', '5B0F6A3E-0001-4C1A-9E10-000000000004',
                      '5B0F6A3E-0001-4C1A-9E10-000000000005', '5B0F6A3E-0001-4C1A-9E10-000000000006')
  AND NOT EXISTS (SELECT 1 FROM pt_standardcol c WHERE c.stddclass = t.stddclass);
