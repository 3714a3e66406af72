-- Combined statistics tables: one STATRECORD row per table, one
-- STATCONDITION row per header condition (RCFLAG 2 a row, 1 a column).
-- STATFLAG: 1 (or NULL in old data) a table of the users' list, 2 a fixed
-- table that only the management screens' fixed-statistics commands open.
CREATE TABLE IF NOT EXISTS statrecord (
    id           integer PRIMARY KEY,
    statitemname varchar(60) NOT NULL,
    statnumber   integer,
    statname     varchar(200),
    statcol      integer,
    statrow      integer,
    statflag     integer
);

CREATE TABLE IF NOT EXISTS statcondition (
    id            integer PRIMARY KEY,
    statrecord_id integer NOT NULL,
    itemsort      integer,
    itemname      varchar(200),
    statcon       varchar(400),
    userdifname   varchar(200),
    itemtable     varchar(10),
    itemfield     varchar(20),
    rcflag        integer,
    itemcode      varchar(200),
    logicsign     varchar(30)
);
CREATE INDEX IF NOT EXISTS statcondition_statrecord ON statcondition (statrecord_id);

-- Fixed tables. Their marker values ('TEST', '100', '200' and the current
-- year's expression) are rewritten when the table is run: 'TEST' becomes
-- "joined (or applied) this year at an age of at most 35", '100' and '200'
-- turn the count into an average age. Columns 4 and 7 of table 37 and
-- column 4 of table 43 are shown as the ratio of the two before them.
INSERT INTO statrecord (id, statitemname, statnumber, statname, statcol, statrow, statflag) VALUES
    (37, '党员信息多个单位组合统计', 1, '发展党员及女党员比例统计', 6, 0, 2),
    (38, '党员信息多个单位组合统计', 1, '党员平均年龄统计', 2, 0, 2),
    (39, '党员信息多个单位组合统计', 1, '党员交纳党费统计', 3, 0, 2),
    (43, '申请入党人多个单位组合统计', 1, '申请入党人中青年比例统计', 3, 0, 2),
    (101, '党员信息一个单位组合统计', 1, '党员性别及出生年代构成', 4, 2, 1),
    (102, '党员信息一个单位组合统计', 1, '党员学历及性别构成', 2, 4, 1),
    (103, '党员信息多个单位组合统计', 1, '各党组织党员性别及类别', 4, 0, 1),
    (104, '申请入党人一个单位组合统计', 1, '申请入党人阶段及性别构成', 2, 3, 1),
    (105, '申请入党人多个单位组合统计', 1, '各党组织申请入党人阶段', 3, 0, 1),
    (106, '党组织信息组合统计', 1, '党组织类别统计', 4, 0, 1)
ON CONFLICT (id) DO NOTHING;

INSERT INTO statcondition (id, statrecord_id, itemsort, itemname, statcon, userdifname, itemtable, itemfield,
                           rcflag, itemcode, logicsign) VALUES
    (1, 37, 2, '发展党员及女党员比例统计', 'TO_CHAR(CURRENT_DATE,''YYYY'')', '今年发展党员', 'C02', 'C0201', 1, 'TO_CHAR(CURRENT_DATE,''YYYY'')', '>= '),
    (2, 37, 3, '发展党员及女党员比例统计', 'TEST', '其中35岁以下', 'A01', 'A0101', 1, 'TEST', '= '),
    (3, 37, 4, '发展党员及女党员比例统计', 'TEST', '35岁以下所占比例', 'A01', 'A0101', 1, 'TEST', '= '),
    (4, 37, 5, '发展党员及女党员比例统计', '', '党员总数', 'A01', 'A0104', 1, '', '不为空 '),
    (5, 37, 6, '发展党员及女党员比例统计', '女性', '其中女党员', 'A01', 'A0104', 1, '2', '= '),
    (6, 37, 7, '发展党员及女党员比例统计', '女性', '女党员所占比例', 'A01', 'A0104', 1, '2', '= '),
    (7, 38, 2, '党员平均年龄统计', '100', '党员平均年龄', 'A01', 'A0101', 1, '100', '= '),
    (8, 38, 3, '党员平均年龄统计', '200', '今年发展党员平均年龄', 'C02', 'C0201A', 1, '200', '= '),
    (9, 39, 2, '党员交纳党费统计', '', '党费合计(元)', 'A01', 'A0104', 1, '', '不为空 '),
    (10, 39, 3, '党员交纳党费统计', '正式党员', '正式党员交纳(元)', 'A01', 'A0159', 1, '5', '= '),
    (11, 39, 4, '党员交纳党费统计', '预备党员', '预备党员交纳(元)', 'A01', 'A0159', 1, '4', '= '),
    (12, 43, 2, '申请入党人中青年比例统计', 'TO_CHAR(CURRENT_DATE,''YYYY'')', '今年申请入党人', 'C01', 'C0101', 1, 'TO_CHAR(CURRENT_DATE,''YYYY'')', '>= '),
    (13, 43, 3, '申请入党人中青年比例统计', 'TEST', '其中35岁以下', 'A01', 'A0101', 1, 'TEST', '= '),
    (14, 43, 4, '申请入党人中青年比例统计', 'TEST', '35岁以下所占比例', 'A01', 'A0101', 1, 'TEST', '= '),
    -- 101: sex by decade of birth
    (15, 101, 2, '党员性别及出生年代构成', '男性', '男', 'A01', 'A0104', 2, '1', '= '),
    (16, 101, 3, '党员性别及出生年代构成', '女性', '女', 'A01', 'A0104', 2, '2', '= '),
    (17, 101, 2, '党员性别及出生年代构成', '19400101 -- 至-- 19591231', '1940至1959年出生', 'A01', 'A0107A', 1, '19400101&19591231', '-- '),
    (18, 101, 3, '党员性别及出生年代构成', '19600101 -- 至-- 19791231', '1960至1979年出生', 'A01', 'A0107A', 1, '19600101&19791231', '-- '),
    (19, 101, 4, '党员性别及出生年代构成', '19800101 -- 至-- 19991231', '1980至1999年出生', 'A01', 'A0107A', 1, '19800101&19991231', '-- '),
    (20, 101, 5, '党员性别及出生年代构成', '20000101', '2000年以后出生', 'A01', 'A0107A', 1, '20000101', '>= '),
    -- 102: education (first digit of the code) by sex
    (21, 102, 2, '党员学历及性别构成', '研究生教育', '研究生', 'A08', 'A0801', 2, '1', 'LIKE '),
    (22, 102, 3, '党员学历及性别构成', '大学教育', '大学', 'A08', 'A0801', 2, '2', 'LIKE '),
    (23, 102, 4, '党员学历及性别构成', '中等职业教育', '中专', 'A08', 'A0801', 2, '4', 'LIKE '),
    (24, 102, 5, '党员学历及性别构成', '', '未填学历', 'A08', 'A0801', 2, '', '为空 '),
    (25, 102, 2, '党员学历及性别构成', '男性', '男', 'A01', 'A0104', 1, '1', '= '),
    (26, 102, 3, '党员学历及性别构成', '女性', '女', 'A01', 'A0104', 1, '2', '= '),
    -- 103: per unit, sex and kind of member
    (27, 103, 2, '各党组织党员性别及类别', '男性', '男', 'A01', 'A0104', 1, '1', '= '),
    (28, 103, 3, '各党组织党员性别及类别', '女性', '女', 'A01', 'A0104', 1, '2', '= '),
    (29, 103, 4, '各党组织党员性别及类别', '正式党员', '正式党员', 'A01', 'A0159', 1, '5', '= '),
    (30, 103, 5, '各党组织党员性别及类别', '预备党员', '预备党员', 'A01', 'A0159', 1, '4', '= '),
    -- 104: applicants' stage by sex
    (31, 104, 2, '申请入党人阶段及性别构成', '申请入党人', '申请入党人', 'A01', 'A0159', 2, '1', '= '),
    (32, 104, 3, '申请入党人阶段及性别构成', '入党积极分子', '入党积极分子', 'A01', 'A0159', 2, '2', '= '),
    (33, 104, 4, '申请入党人阶段及性别构成', '发展对象', '发展对象', 'A01', 'A0159', 2, '3', '= '),
    (34, 104, 2, '申请入党人阶段及性别构成', '男性', '男', 'A01', 'A0104', 1, '1', '= '),
    (35, 104, 3, '申请入党人阶段及性别构成', '女性', '女', 'A01', 'A0104', 1, '2', '= '),
    -- 105: per unit, applicants' stage
    (36, 105, 2, '各党组织申请入党人阶段', '申请入党人', '申请入党人', 'A01', 'A0159', 1, '1', '= '),
    (37, 105, 3, '各党组织申请入党人阶段', '入党积极分子', '入党积极分子', 'A01', 'A0159', 1, '2', '= '),
    (38, 105, 4, '各党组织申请入党人阶段', '发展对象', '发展对象', 'A01', 'A0159', 1, '3', '= '),
    -- 106: units by type
    (39, 106, 2, '党组织类别统计', '党支部', '党支部', 'D01', 'D0121', 1, '631', '= '),
    (40, 106, 3, '党组织类别统计', '联合党支部', '联合党支部', 'D01', 'D0121', 1, '632', '= '),
    (41, 106, 4, '党组织类别统计', '党小组', '党小组', 'D01', 'D0121', 1, '711', '= '),
    (42, 106, 5, '党组织类别统计', '未成立党组织的单位', '未成立党组织', 'D01', 'D0121', 1, '799', '= ')
ON CONFLICT (id) DO NOTHING;
