-- System tables of the standard database: enumeration texts, function menus
-- and their rights, users, roles and grants, saved searches and their
-- conditions, list columns, measures, and the operation log; with the fixed
-- rows a new installation needs. Column order matters where statements
-- insert by position (INFORMATIONLISTITEM, LOGINFO) and is kept as the
-- statements expect everywhere else too.

-- Screen texts of program enumerations, read ordered by type and ORDERNUM.
CREATE TABLE sys_enum_mapping (
    enumtype VARCHAR(30)  NOT NULL,
    enum     VARCHAR(40)  NOT NULL,
    text     VARCHAR(100) NOT NULL,
    ordernum INTEGER      NOT NULL,
    PRIMARY KEY (enumtype, enum),
    UNIQUE (enumtype, ordernum)
);

INSERT INTO sys_enum_mapping (enumtype, enum, text, ordernum) VALUES
    ('Operator',  'coEqual',        '等于',     0),
    ('Operator',  'coNotEqual',     '不等于',   1),
    ('Operator',  'coGreater',      '大于',     2),
    ('Operator',  'coGreaterEqual', '大于等于', 3),
    ('Operator',  'coLesser',       '小于',     4),
    ('Operator',  'coLesserEqual',  '小于等于', 5),
    ('Operator',  'coLeftContain',  '左包含',   6),
    ('Operator',  'coRightContain', '右包含',   7),
    ('Operator',  'coContain',      '包含',     8),
    ('Operator',  'coNull',         '为空',     9),
    ('Operator',  'coNotNull',      '不为空',   10),
    ('Operator',  'coIn',           '属于',     11),
    ('Operator',  'coNotIn',        '不属于',   12),
    ('ownerType', 'otCorvane',      '中央定义', 0),
    ('ownerType', 'otSelf',         '本级定义', 1),
    ('ownerType', 'otSuper',        '上级定义', 2),
    ('fieldType', 'dbftString',     '字符型',   0),
    ('fieldType', 'dbftInt',        '整数型',   1),
    ('fieldType', 'dbftDate',       '日期型',   2),
    ('fieldType', 'dbftBool',       '逻辑型',   3),
    ('fieldType', 'dbftDouble',     '浮点型',   4);

-- Function menus. PARENTID is text because the menu loader selects a group
-- with "PARENTID LIKE '<group>%'"; it holds the number of the parent
-- function or of the group (24 system maintenance, 231 organisations,
-- 233 members, 234 historical members, 236 applicants). TITLE "-" is a
-- separator; FLAG 2 is the menu kind the screens build.
CREATE TABLE t_function (
    id          INTEGER      NOT NULL PRIMARY KEY,
    title       VARCHAR(100) NOT NULL,
    menuvisible INTEGER      NOT NULL DEFAULT 1,
    picname     VARCHAR(100),
    parentid    VARCHAR(20)  NOT NULL,
    location    VARCHAR(100) NOT NULL DEFAULT '',
    visible     INTEGER      NOT NULL DEFAULT 1,
    flag        INTEGER      NOT NULL DEFAULT 2,
    sort        INTEGER      NOT NULL DEFAULT 0
);
CREATE INDEX t_function_parent ON t_function (parentid, sort);

-- One rights row per function; RIGHTS greater than 0 grants it.
CREATE TABLE t_rights_fun (
    funid  INTEGER NOT NULL PRIMARY KEY REFERENCES t_function (id) ON DELETE CASCADE,
    rights INTEGER NOT NULL DEFAULT 1
);

INSERT INTO t_function (id, title, parentid, sort, menuvisible, flag, visible, location)
SELECT f.id, f.title, f.parentid, f.sort, f.menuvisible, 2, 1, ''
FROM (VALUES
    -- System maintenance: main menu.
    (242,     '系统',                   '24',    1, 1),
    (244,     '信息备份与恢复',         '24',    2, 1),
    (2410,    '网络版备份与恢复',       '24',    3, 1),
    (246,     '信息交换',               '24',    4, 1),
    (241,     '网络传输',               '24',    5, 1),
    (245,     '结构维护',               '24',    6, 1),
    (243,     '设定指标',               '24',    7, 1),
    (249,     '报表模板',               '24',    8, 1),
    (247,     '用户权限',               '24',    9, 1),
    (248,     '帮助',                   '24',   10, 1),
    (2422,    '快速信息整理',           '242',   1, 1),
    (2426,    '信息整理',               '242',   2, 1),
    (2425,    '-',                      '242',   3, 1),
    (2424,    '初始化',                 '242',   4, 1),
    (2427,    '接收《Tessaly2005》信息', '242',  5, 1),
    (2428,    '-',                      '242',   6, 1),
    (2423,    '退出系统维护',           '242',   7, 1),
    (2441,    '信息备份',               '244',   1, 1),
    (2442,    '信息恢复',               '244',   2, 1),
    (24101,   '信息备份',               '2410',  1, 1),
    (24102,   '信息恢复',               '2410',  2, 1),
    (2461,    '信息上报',               '246',   1, 1),
    (2462,    '信息返还',               '246',   2, 1),
    (2464,    '-',                      '246',   3, 1),
    (2463,    '信息接收',               '246',   4, 1),
    (24131,   '数据发送',               '241',   1, 1),
    (24134,   '网络接收文件列表',       '241',   2, 1),
    (24135,   '数据接收端口设置',       '241',   3, 1),
    (24133,   '-',                      '241',   4, 1),
    (24132,   '报表连接',               '241',   5, 1),
    (2451,    '代码维护',               '245',   1, 1),
    (2452,    '信息集引用维护',         '245',   2, 1),
    (2453,    '信息集维护',             '245',   3, 1),
    (2456,    '-',                      '245',   4, 1),
    (2454,    '信息集下发',             '245',   5, 1),
    (2455,    '信息集接收',             '245',   6, 1),
    (2491,    '设计报表模板',           '249',   1, 1),
    (2492,    '编辑子表',               '249',   2, 1),
    (2494,    '设计分析表模板',         '249',   3, 1),
    (2471,    '权限管理',               '247',   1, 1),
    (2481,    '帮助',                   '248',   1, 1),
    (2482,    '技术支持',               '248',   2, 1),
    (2483,    '-',                      '248',   3, 1),
    (2485,    '关于',                   '248',   4, 1),

    -- Organisation management.
    (2311,    '信息维护',               '231',   1, 1),
    (2317,    '组织变动',               '231',   2, 1),
    (2313,    '排序',                   '231',   3, 1),
    (2315,    '统计',                   '231',   4, 1),
    (2312,    '打印',                   '231',   5, 1),
    (2318,    '组织树',                 '231',   6, 1),
    (2319,    '设置',                   '231',   7, 1),
    (2316,    '帮助',                   '231',   8, 1),
    (23111,   '新增党组织',             '2311',  1, 1),
    (23113,   '组合查询',               '2311',  2, 1),
    (23116,   '批量修改',               '2311',  3, 1),
    (23117,   '-',                      '2311',  4, 1),
    (23118,   '信息校核',               '2311',  5, 1),
    (23172,   '修改党组织',             '2317',  1, 1),
    (23173,   '删除党组织',             '2317',  2, 1),
    (23174,   '-',                      '2317',  3, 1),
    (23175,   '信息上报',               '2317',  4, 1),
    (23176,   '整建制转入',             '2317',  5, 1),
    (23177,   '内部整建制转移',         '2317',  6, 1),
    (23132,   '班子成员排序',           '2313',  1, 1),
    (23133,   '单位排序',               '2313',  2, 1),
    (23155,   '随机统计',               '2315',  1, 1),
    (23156,   '党组织信息组合统计',     '2315',  2, 1),
    (23121,   '打印党组织名册',         '2312',  1, 1),
    (23122,   '打印班子成员名册',       '2312',  2, 1),
    (23183,   '组织树导出',             '2318',  1, 1),
    (23184,   '组织树导入',             '2318',  2, 1),
    (23199,   '列表设置',               '2319',  1, 1),
    (23161,   '帮助',                   '2316',  1, 1),
    (23165,   '技术支持',               '2316',  2, 1),
    (23162,   '-',                      '2316',  3, 1),
    (23163,   '关于',                   '2316',  4, 1),

    -- Member management. 23331 is the add button's action; the menu's add
    -- entry is 23321.
    (2333,    '信息管理',               '233',   1, 1),
    (2337,    '信息维护',               '233',   2, 1),
    (2332,    '党员变动',               '233',   3, 1),
    (2334,    '组织关系转接',           '233',   4, 1),
    (2331,    '统计',                   '233',   5, 1),
    (2339,    '打印',                   '233',   6, 1),
    (2338,    '历史党员',               '233',   7, 1),
    (2336,    '帮助',                   '233',   8, 1),
    (23331,   '新增党员',               '2333',  1, 0),
    (23333,   '删除党员',               '2333',  2, 1),
    (23337,   '组合查询',               '2333',  3, 1),
    (23338,   '-',                      '2333',  4, 1),
    (23339,   '退出',                   '2333',  5, 1),
    (23373,   '修改党员信息',           '2337',  1, 1),
    (23375,   '批量增加',               '2337',  2, 1),
    (23376,   '批量修改',               '2337',  3, 1),
    (23379,   '党员排序',               '2337',  4, 1),
    (23377,   '-',                      '2337',  5, 1),
    (23371,   '信息校核',               '2337',  6, 1),
    (23321,   '新增党员',               '2332',  1, 1),
    (23322,   '-',                      '2332',  2, 1),
    (23323,   '党员出党',               '2332',  3, 1),
    (23324,   '党员死亡',               '2332',  4, 1),
    (23325,   '停止党籍',               '2332',  5, 1),
    (23341,   '组织关系转入',           '2334',  1, 1),
    (23342,   '组织关系转出',           '2334',  2, 1),
    (23343,   '内部转移',               '2334',  3, 1),
    (23345,   '-',                      '2334',  4, 1),
    (23344,   '组织关系转接登记',       '2334',  5, 1),
    (23311,   '动态统计',               '2331',  1, 1),
    (233111,  '随机统计',               '2331',  2, 1),
    (233112,  '党员信息一个单位组合统计', '2331', 3, 1),
    (233113,  '党员信息多个单位组合统计', '2331', 4, 1),
    (23312,   '-',                      '2331',  5, 1),
    (23319,   '固定统计',               '2331',  6, 1),
    (233191,  '固定统计表2',            '23319', 1, 1),
    (233192,  '固定统计表23',           '23319', 2, 1),
    (233193,  '固定统计表3',            '23319', 3, 1),
    (233194,  '固定统计表4',            '23319', 4, 1),
    (233195,  '固定统计表5',            '23319', 5, 1),
    (2331911, '固定统计表1',            '23319', 6, 1),
    (2331914, '固定统计表7',            '23319', 7, 1),
    (2331915, '固定统计表8',            '23319', 8, 1),
    (2331916, '固定统计表24',           '23319', 9, 1),
    (2331917, '固定统计表10',           '23319', 10, 1),
    (2331918, '固定统计表37',           '23319', 11, 1),
    (2331920, '固定统计表38',           '23319', 12, 1),
    (2331922, '固定统计表39',           '23319', 13, 1),
    (23391,   '打印党员名册',           '2339',  1, 1),
    (23392,   '打印党员卡片',           '2339',  2, 1),
    (23393,   '打印组织关系介绍信',     '2339',  3, 1),
    (23394,   '打印党员证明信',         '2339',  4, 1),
    (23395,   '空白组织关系介绍信',     '2339',  5, 1),
    (23396,   '-',                      '2339',  6, 1),
    (23399,   '列表设置',               '2339',  7, 1),
    (23384,   '历史党员信息管理',       '2338',  1, 1),
    (23361,   '帮助',                   '2336',  1, 1),
    (23365,   '技术支持',               '2336',  2, 1),
    (23362,   '-',                      '2336',  3, 1),
    (23363,   '关于',                   '2336',  4, 1),

    -- Historical member management.
    (2343,    '信息管理',               '234',   1, 1),
    (2347,    '信息维护',               '234',   2, 1),
    (2342,    '名册',                   '234',   3, 1),
    (2349,    '介绍信',                 '234',   4, 1),
    (2346,    '帮助',                   '234',   5, 1),
    (23433,   '删除党员',               '2343',  1, 1),
    (23437,   '组合查询',               '2343',  2, 1),
    (23438,   '-',                      '2343',  3, 1),
    (23439,   '退出',                   '2343',  4, 1),
    (23473,   '修改党员信息',           '2347',  1, 1),
    (23427,   '打印历史党员名册',       '2342',  1, 1),
    (23491,   '打印组织关系介绍信',     '2349',  1, 1),
    (23461,   '帮助',                   '2346',  1, 1),
    (23464,   '信息结构体系',           '2346',  2, 1),
    (23465,   '技术支持',               '2346',  3, 1),
    (23462,   '-',                      '2346',  4, 1),
    (23463,   '关于',                   '2346',  5, 1),

    -- Applicant management.
    (2363,    '文件',                   '236',   1, 1),
    (2367,    '信息维护',               '236',   2, 1),
    (2368,    '查询',                   '236',   3, 1),
    (2364,    '组织关系转接',           '236',   4, 1),
    (2361,    '统计',                   '236',   5, 1),
    (2369,    '打印',                   '236',   6, 1),
    (2366,    '帮助',                   '236',   7, 1),
    (23632,   '退出',                   '2363',  1, 1),
    (23671,   '新增申请人',             '2367',  1, 1),
    (23673,   '修改申请人信息',         '2367',  2, 1),
    (23672,   '删除申请人',             '2367',  3, 1),
    (23674,   '-',                      '2367',  4, 1),
    (23694,   '批量增加',               '2367',  5, 1),
    (23676,   '批量修改',               '2367',  6, 1),
    (23677,   '-',                      '2367',  7, 1),
    (23675,   '信息校核',               '2367',  8, 1),
    (23682,   '组合查询',               '2368',  1, 1),
    (23642,   '组织关系转入',           '2364',  1, 1),
    (23641,   '组织关系转出',           '2364',  2, 1),
    (23643,   '内部转移',               '2364',  3, 1),
    (236111,  '随机统计',               '2361',  1, 1),
    (236112,  '申请入党人一个单位组合统计', '2361', 2, 1),
    (236113,  '申请入党人多个单位组合统计', '2361', 3, 1),
    (23612,   '-',                      '2361',  4, 1),
    (23619,   '固定统计',               '2361',  5, 1),
    (2361901, '固定统计表11',           '23619', 1, 1),
    (2361902, '固定统计表12',           '23619', 2, 1),
    (2361903, '固定统计表25',           '23619', 3, 1),
    (2361904, '固定统计表13',           '23619', 4, 1),
    (2361905, '固定统计表14',           '23619', 5, 1),
    (2361908, '固定统计表15',           '23619', 6, 1),
    (2361909, '固定统计表16',           '23619', 7, 1),
    (2361910, '固定统计表26',           '23619', 8, 1),
    (2361911, '固定统计表17',           '23619', 9, 1),
    (2361912, '固定统计表18',           '23619', 10, 1),
    (2361915, '固定统计表19',           '23619', 11, 1),
    (2361916, '固定统计表20',           '23619', 12, 1),
    (2361917, '固定统计表27',           '23619', 13, 1),
    (2361918, '固定统计表21',           '23619', 14, 1),
    (2361919, '固定统计表22',           '23619', 15, 1),
    (2361922, '固定统计表43',           '23619', 16, 1),
    (23691,   '打印申请人名册',         '2369',  1, 1),
    (23692,   '打印积极分子名册',       '2369',  2, 1),
    (23693,   '打印发展对象名册',       '2369',  3, 1),
    (23695,   '-',                      '2369',  4, 1),
    (23699,   '列表设置',               '2369',  5, 1),
    (23661,   '帮助',                   '2366',  1, 1),
    (23665,   '技术支持',               '2366',  2, 1),
    (23662,   '-',                      '2366',  3, 1),
    (23663,   '关于',                   '2366',  4, 1)
) AS f (id, title, parentid, sort, menuvisible);

INSERT INTO t_rights_fun (funid, rights)
SELECT id, 1 FROM t_function;

-- Users. The login compares login names without regard to letter case, so
-- two users may not differ only in case. Texts other than the keys accept
-- NULL: callers bind empty texts (an empty FUNCTIONRIGHT) that may arrive
-- as NULL. PASSWORD holds
-- "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>" of the lower-cased
-- password.
CREATE TABLE sys_operate (
    userid        INTEGER      NOT NULL PRIMARY KEY,
    username      VARCHAR(50)   DEFAULT '',
    userlog       VARCHAR(30)   NOT NULL,
    password      VARCHAR(200)  DEFAULT '',
    ordernum      INTEGER       DEFAULT 0,
    issystem      INTEGER       NOT NULL DEFAULT 0,
    partyorgid    VARCHAR(100)  DEFAULT '',
    functionright VARCHAR(2000) DEFAULT ''
);
CREATE UNIQUE INDEX sys_operate_userlog ON sys_operate (lower(userlog));

-- The system user. Its password is "admin" until an administrator changes
-- it; the salt and hash are made for each installation when it is installed
-- (SetInitialSystemPassword), so none is shipped here.
INSERT INTO sys_operate (userid, username, userlog, password, ordernum, issystem, partyorgid, functionright)
VALUES (1, '系统管理员', 'admin', '', 1, 1, '', '');

CREATE TABLE sys_role (
    roleid   INTEGER      NOT NULL PRIMARY KEY,
    rolename VARCHAR(50)  DEFAULT '',
    caption  VARCHAR(100) DEFAULT '',
    ordernum INTEGER      DEFAULT 0,
    issystem INTEGER      DEFAULT 0
);

-- Grants. RIGHTTYPE "D01" (RIGHTID an organisation code), "STRUCTURE" (a
-- business view type, or type + "_" + table) or "FUNCTION" (a function ID).
CREATE TABLE sys_role_right (
    roleid    INTEGER      NOT NULL REFERENCES sys_role (roleid),
    rightid   VARCHAR(100) NOT NULL,
    righttype VARCHAR(20)  NOT NULL,
    PRIMARY KEY (roleid, rightid, righttype)
);

CREATE TABLE sys_user_right (
    userid    INTEGER      NOT NULL REFERENCES sys_operate (userid),
    rightid   VARCHAR(100) NOT NULL,
    righttype VARCHAR(20)  NOT NULL,
    PRIMARY KEY (userid, rightid, righttype)
);

-- The function rights that SYS_OPERATE.FUNCTIONRIGHT may list.
CREATE TABLE sys_right (
    rightid  VARCHAR(100) NOT NULL PRIMARY KEY,
    ordernum INTEGER      NOT NULL DEFAULT 0
);

-- Saved searches. RELATIONID is the key their conditions use ("yyyymmddhhmmss"
-- of the saving time); ISSYSTEM 1 marks searches shipped with the system.
CREATE TABLE sql_builder (
    id         INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    relationid VARCHAR(40)  NOT NULL,
    caption    VARCHAR(200),
    type       VARCHAR(30),
    issystem   INTEGER,
    relation   VARCHAR(200),
    remarks    VARCHAR(500)
);
CREATE INDEX sql_builder_relation ON sql_builder (relationid);
CREATE INDEX sql_builder_type ON sql_builder (type);

-- Conditions of a saved search ("SEARCH"), a measure ("MEASURE") or a data
-- check rule ("INFOCHECK"); BUILDERID is the owner's key. ORDERNUM is not
-- unique: the editors number conditions by count, and a deletion followed
-- by an addition repeats a number.
CREATE TABLE sql_condition (
    builderid     VARCHAR(40)  NOT NULL,
    ordernum      INTEGER      NOT NULL,
    fieldname     VARCHAR(30),
    tablename     VARCHAR(30),
    lbracket      VARCHAR(50),
    operator      VARCHAR(30),
    rbracket      VARCHAR(50),
    conditionlink VARCHAR(10),
    value         TEXT,
    text          TEXT,
    remarks       TEXT,
    modelflag     VARCHAR(20)  NOT NULL,
    valuetype     VARCHAR(20),
    computefield  TEXT
);
CREATE INDEX sql_condition_owner ON sql_condition (builderid, modelflag, ordernum);

-- Columns of the information list of each business view, in SORTID order
-- (inserted by position). A0000, SORTID and A0160 are the fixed columns of
-- the person lists; SaveListItems numbers the others from 5 on.
CREATE TABLE informationlistitem (
    username     VARCHAR(30) NOT NULL,
    tablename    VARCHAR(30) NOT NULL,
    fieldname    VARCHAR(30) NOT NULL,
    businesstype VARCHAR(30) NOT NULL,
    sortid       INTEGER     NOT NULL
);
CREATE INDEX informationlistitem_view ON informationlistitem (username, businesstype, sortid);

INSERT INTO informationlistitem VALUES
    ('admin', 'A01', 'A0000',  'PartyMember',      2),
    ('admin', 'A01', 'SORTID', 'PartyMember',      3),
    ('admin', 'A01', 'A0160',  'PartyMember',      4),
    ('admin', 'A01', 'A0101',  'PartyMember',      5),
    ('admin', 'A01', 'A0104',  'PartyMember',      6),
    ('admin', 'A01', 'A0107A', 'PartyMember',      7),
    ('admin', 'A01', 'A0117',  'PartyMember',      8),
    ('admin', 'A01', 'A0159',  'PartyMember',      9),
    ('admin', 'A01', 'A0000',  'ApplyPartyMember', 2),
    ('admin', 'A01', 'SORTID', 'ApplyPartyMember', 3),
    ('admin', 'A01', 'A0160',  'ApplyPartyMember', 4),
    ('admin', 'A01', 'A0101',  'ApplyPartyMember', 5),
    ('admin', 'A01', 'A0104',  'ApplyPartyMember', 6),
    ('admin', 'A01', 'A0107A', 'ApplyPartyMember', 7),
    ('admin', 'A01', 'A0117',  'ApplyPartyMember', 8),
    ('admin', 'A01', 'A0159',  'ApplyPartyMember', 9),
    ('admin', 'D01', 'D0107',  'PartyOrg',         2),
    ('admin', 'D01', 'D0101',  'PartyOrg',         3),
    ('admin', 'D01', 'D0121',  'PartyOrg',         4);

-- Measures ("指标", ISCATEGORY '0') and their categories ("指标集",
-- ISCATEGORY '1'); PARENTID is the category, empty at the top. The root
-- category "统计指标" can be neither changed nor deleted.
CREATE TABLE t_manager_measure (
    measureid   VARCHAR(40)  NOT NULL PRIMARY KEY,
    measurename VARCHAR(200) NOT NULL,
    parentid    VARCHAR(40)  NOT NULL DEFAULT '',
    remarks     VARCHAR(1000),
    condition   TEXT,
    description TEXT,
    sqltext     TEXT,
    fromtable   VARCHAR(500),
    iscategory  VARCHAR(1)   NOT NULL DEFAULT '0',
    maintable   VARCHAR(30),
    isstatistic VARCHAR(1)   NOT NULL DEFAULT '0',
    sortid      INTEGER,
    testselect  TEXT
);
CREATE INDEX t_manager_measure_parent ON t_manager_measure (parentid, sortid);

INSERT INTO t_manager_measure (measureid, measurename, parentid, remarks, iscategory, isstatistic, sortid)
VALUES ('73462F43-08EF-43A8-874B-9075A7B4EA0E', '统计指标', '', '全部统计指标', '1', '0', 1);

-- Operation log of network installations (inserted by position). LOGTIME
-- is "YYYY-MM-DD HH:NN:SS.ZZZ"; a time and user identify one entry.
CREATE TABLE loginfo (
    logtime         VARCHAR(23)  NOT NULL,
    loguser         VARCHAR(30)  NOT NULL,
    logoperate      VARCHAR(20),
    logaction       VARCHAR(20),
    logtarget       VARCHAR(500),
    logtable        VARCHAR(30),
    logtablecaption VARCHAR(200),
    logoldvalue     TEXT,
    lognewvalue     TEXT,
    logstatus       INTEGER      NOT NULL DEFAULT 0,
    logerrorinfo    TEXT,
    PRIMARY KEY (logtime, loguser)
);
