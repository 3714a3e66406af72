-- The function dictionary a measure's condition may use, the fixed measures
-- of the built-in statistics, and the report template store: report classes,
-- their sub-tables and every table keyed by a sub-table's number (RPTID),
-- which the designer renumbers and deletes together.

-- Function groups form a tree (FGPARENT '0' at the top); functions belong to
-- a group by FGROUP = FGCODE. PARNUMBER counts the parameters, the item
-- being the first. Only functions a stored condition may call are listed.
CREATE TABLE IF NOT EXISTS t_dict_funcgroup (
    fgcode   varchar(20)  PRIMARY KEY,
    fgname   varchar(60)  NOT NULL,
    fgparent varchar(20)  NOT NULL DEFAULT '0'
);

CREATE TABLE IF NOT EXISTS t_dict_function (
    fcode     varchar(40)  NOT NULL,
    fname     varchar(100) NOT NULL,
    fgroup    varchar(20)  NOT NULL,
    prototype varchar(200),
    parnumber integer      NOT NULL DEFAULT 1,
    PRIMARY KEY (fgroup, fcode)
);

INSERT INTO t_dict_funcgroup (fgcode, fgname, fgparent) VALUES
    ('01', '字符函数', '0'),
    ('02', '数值函数', '0'),
    ('03', '日期函数', '0'),
    ('04', '转换函数', '0')
ON CONFLICT DO NOTHING;

INSERT INTO t_dict_function (fcode, fname, fgroup, prototype, parnumber) VALUES
    ('SUBSTR',   '取子串',         '01', 'SUBSTR(字符串, 起始位置, 长度)', 3),
    ('LEFT',     '左取子串',       '01', 'LEFT(字符串, 长度)', 2),
    ('RIGHT',    '右取子串',       '01', 'RIGHT(字符串, 长度)', 2),
    ('TRIM',     '去除首尾空格',   '01', 'TRIM(字符串)', 1),
    ('LTRIM',    '去除左边空格',   '01', 'LTRIM(字符串)', 1),
    ('RTRIM',    '去除右边空格',   '01', 'RTRIM(字符串)', 1),
    ('UPPER',    '转为大写',       '01', 'UPPER(字符串)', 1),
    ('LOWER',    '转为小写',       '01', 'LOWER(字符串)', 1),
    ('LENGTH',   '字符串长度',     '01', 'LENGTH(字符串)', 1),
    ('REPLACE',  '替换子串',       '01', 'REPLACE(字符串, 原子串, 新子串)', 3),
    ('LPAD',     '左补齐',         '01', 'LPAD(字符串, 长度, 填充字符)', 3),
    ('STRPOS',   '子串位置',       '01', 'STRPOS(字符串, 子串)', 2),
    ('COALESCE', '空值替换',       '01', 'COALESCE(值, 替换值)', 2),
    ('ROUND',    '四舍五入',       '02', 'ROUND(数值, 小数位数)', 2),
    ('ABS',      '绝对值',         '02', 'ABS(数值)', 1),
    ('FLOOR',    '向下取整',       '02', 'FLOOR(数值)', 1),
    ('CEIL',     '向上取整',       '02', 'CEIL(数值)', 1),
    ('MOD',      '取余数',         '02', 'MOD(数值, 除数)', 2),
    ('TO_DATE',  '文本转为日期',   '03', 'TO_DATE(文本, 格式)', 2),
    ('AGE',      '日期至今的间隔', '03', 'AGE(日期)', 1),
    ('TO_CHAR',  '转为文本',       '04', 'TO_CHAR(值, 格式)', 2),
    ('TO_NUMBER','文本转为数值',   '04', 'TO_NUMBER(文本, 格式)', 2)
ON CONFLICT DO NOTHING;

-- Fixed measures of the built-in statistics (ISSTATISTIC '1', shown read-only)
-- under a category of their own: their condition, readable text and
-- statement, in the form the measure editor stores them.
INSERT INTO t_manager_measure (measureid, measurename, parentid, remarks, iscategory, isstatistic, sortid)
VALUES ('2D6F4E1A-6C1B-4B8E-9E51-0F3A7C2B9D10', '固定统计指标', '', '内置统计使用的固定指标', '1', '1',
        (SELECT COALESCE(MAX(sortid), 0) + 1 FROM t_manager_measure))
ON CONFLICT DO NOTHING;

CREATE TEMP TABLE std_measure (
    seq         serial,
    measureid   text NOT NULL,
    measurename text NOT NULL,
    maintable   text NOT NULL,
    fromtable   text NOT NULL,
    condition   text NOT NULL,
    description text NOT NULL
);

INSERT INTO std_measure (measureid, measurename, maintable, fromtable, condition, description) VALUES
    ('F0000001-0000-4000-8000-000000000001', '党员总数', 'A01', 'A01',
     ' (A01.A0159 = ''4''  OR  A01.A0159 = ''5'' ) ', '(人员状态 等于 预备党员 或者 人员状态 等于 正式党员)'),
    ('F0000001-0000-4000-8000-000000000002', '正式党员', 'A01', 'A01',
     ' A01.A0159 = ''5'' ', '人员状态 等于 正式党员'),
    ('F0000001-0000-4000-8000-000000000003', '预备党员', 'A01', 'A01',
     ' A01.A0159 = ''4'' ', '人员状态 等于 预备党员'),
    ('F0000001-0000-4000-8000-000000000004', '女党员', 'A01', 'A01',
     ' (A01.A0159 = ''4''  OR  A01.A0159 = ''5'' )  AND  A01.A0104 = ''2'' ',
     '(人员状态 等于 预备党员 或者 人员状态 等于 正式党员) 并且 性别 等于 女性'),
    ('F0000001-0000-4000-8000-000000000005', '少数民族党员', 'A01', 'A01',
     ' (A01.A0159 = ''4''  OR  A01.A0159 = ''5'' )  AND  A01.A0117 <> ''01'' ',
     '(人员状态 等于 预备党员 或者 人员状态 等于 正式党员) 并且 民族 不等于 汉族'),
    ('F0000001-0000-4000-8000-000000000006', '入党申请人', 'A01', 'A01',
     ' A01.A0159 = ''1'' ', '人员状态 等于 申请入党人'),
    ('F0000001-0000-4000-8000-000000000007', '入党积极分子', 'A01', 'A01',
     ' A01.A0159 = ''2'' ', '人员状态 等于 入党积极分子'),
    ('F0000001-0000-4000-8000-000000000008', '发展对象', 'A01', 'A01',
     ' A01.A0159 = ''3'' ', '人员状态 等于 发展对象'),
    ('F0000001-0000-4000-8000-000000000009', '党组织总数', 'D01', 'D01',
     ' D01.D0107 <> '''' ', '党组织代码 不为空'),
    ('F0000001-0000-4000-8000-000000000010', '党支部', 'D01', 'D01',
     ' (D01.D0121 = ''631''  OR  D01.D0121 = ''632'' ) ', '(组织类别 等于 党支部 或者 组织类别 等于 联合党支部)');

INSERT INTO t_manager_measure (measureid, measurename, parentid, remarks, condition, description, sqltext,
                               fromtable, iscategory, maintable, isstatistic, sortid)
SELECT measureid, measurename, '2D6F4E1A-6C1B-4B8E-9E51-0F3A7C2B9D10', '', condition, description,
       'SELECT DISTINCT ' || maintable || '.' || CASE maintable WHEN 'D01' THEN 'D0107' ELSE 'A0000' END
           || ' FROM ' || fromtable || ' WHERE ' || condition,
       fromtable, '0', maintable, '1',
       (SELECT COALESCE(MAX(sortid), 0) FROM t_manager_measure) + seq
FROM std_measure
ON CONFLICT DO NOTHING;

DROP TABLE std_measure;

-- Report classes ("套表"): 0000 to 3099 belong to the central authority,
-- classes made here are 3100 and up with MODIPASSWORD 'user'.
CREATE TABLE IF NOT EXISTS rpttemplateclass (
    classid      varchar(4)   PRIMARY KEY,
    name         varchar(200) NOT NULL UNIQUE,
    parent       varchar(4)   DEFAULT '0',
    remarks      varchar(1000),
    modifiable   varchar(1)   DEFAULT '1',
    modipassword varchar(20),
    maintitle    varchar(200),
    subtitle     varchar(200),
    makerone     varchar(200),
    makertwo     varchar(200),
    maketime     varchar(20),
    fillinrange  varchar(200),
    secretlevel  varchar(40),
    papersize    varchar(10)  DEFAULT 'A4',
    type         varchar(2)   DEFAULT '2',
    sortid       integer
);

-- Sub-tables: RPTID is the class number and the 4-digit sub-table number;
-- a number ending in "00" is a statistics table, any other a roster.
CREATE TABLE IF NOT EXISTS rpttemplate (
    rptid          varchar(8)   NOT NULL,
    version        varchar(10)  NOT NULL DEFAULT '1',
    name           varchar(160) NOT NULL,
    type           varchar(4)   NOT NULL,
    content        bytea,
    remarks        varchar(200),
    modifiable     varchar(1),
    datasourcetype varchar(1),
    modipassword   varchar(20),
    validtimebegin timestamp,
    PRIMARY KEY (rptid, version)
);
CREATE INDEX IF NOT EXISTS rpttemplate_type ON rpttemplate (type);

CREATE TABLE IF NOT EXISTS rpttemplate_attribute (
    rptid        varchar(8)   NOT NULL,
    version      varchar(10)  NOT NULL DEFAULT '1',
    temptype     varchar(1)   NOT NULL DEFAULT '0',
    titlesize    integer,
    contentsize  integer,
    binbigsize   integer,
    zhubigsize   integer,
    zhusmallsize integer,
    sortwidth    integer,
    title        varchar(200),
    sortname     varchar(40),
    datasource   integer,
    autofitwidth varchar(1),
    printacross  integer,
    PRIMARY KEY (rptid, version)
);

-- Heading items and table conditions of a drawn sub-table (LEVELNUM -1 for
-- table conditions; CONDITIONTYPE 0 condition, 1 row, 2 column).
CREATE TABLE IF NOT EXISTS rpttemplate_defines (
    seq           bigserial,
    rptid         varchar(8)   NOT NULL,
    version       varchar(10)  NOT NULL DEFAULT '1',
    conid         varchar(40),
    levelnum      integer,
    conditiontype varchar(1),
    seqnum        integer,
    novisible     varchar(1),
    isnewline     varchar(1),
    usernum       integer,
    sqlseg        text,
    sqlmuti       text,
    linkseg       text,
    linkmuti      text,
    parameter     text,
    newname       varchar(400),
    note          text,
    iscalculate   varchar(1)
);
CREATE INDEX IF NOT EXISTS rpttemplate_defines_rptid ON rpttemplate_defines (rptid, seq);

-- Bindings of a direct statistics table; read back in insertion order (SEQ).
CREATE TABLE IF NOT EXISTS rpttemplate_define (
    seq           bigserial,
    rptid         varchar(8)   NOT NULL,
    defineid      varchar(40),
    parentid      varchar(40),
    conditiontype integer,
    seqnum        integer,
    newname       varchar(400),
    notvisible    boolean      DEFAULT false,
    isnewline     boolean      DEFAULT false,
    isnewnum      boolean      DEFAULT false,
    usernum       integer,
    sqlseg        text,
    sqlmuti       text,
    linkseg       text,
    linkmuti      text,
    parameter     text,
    note          text,
    notusemeasure boolean      DEFAULT false,
    levelnum      integer
);
CREATE INDEX IF NOT EXISTS rpttemplate_define_rptid ON rpttemplate_define (rptid, seq);

CREATE TABLE IF NOT EXISTS rptblock (
    rptid       varchar(8)   NOT NULL,
    version     varchar(10)  NOT NULL DEFAULT '1',
    blockid     integer      NOT NULL,
    blockname   varchar(20),
    startrow    integer,
    startcolumn integer,
    endrow      integer,
    endcolumn   integer,
    remarks     varchar(200),
    rpttop      integer,
    rptleft     integer,
    rptbottom   integer,
    rptright    integer,
    colorindex  integer,
    PRIMARY KEY (rptid, version, blockid)
);

CREATE TABLE IF NOT EXISTS rptvariable (
    rptid   varchar(8)  NOT NULL,
    version varchar(10) NOT NULL DEFAULT '1',
    id      integer     NOT NULL,
    trow    integer,
    tcolumn integer,
    tname   varchar(40)
);
CREATE INDEX IF NOT EXISTS rptvariable_rptid ON rptvariable (rptid);

CREATE TABLE IF NOT EXISTS rptsql (
    rptid       varchar(8)  NOT NULL,
    version     varchar(10) NOT NULL DEFAULT '1',
    sqlid       integer,
    isoptimized integer,
    startrow    integer,
    startcolumn integer,
    endrow      integer,
    endcolumn   integer,
    sql         text,
    parameter   text
);
CREATE INDEX IF NOT EXISTS rptsql_rptid ON rptsql (rptid, startrow, startcolumn);

CREATE TABLE IF NOT EXISTS rptdatasource (
    rptid        varchar(8)  NOT NULL,
    version      varchar(10) NOT NULL DEFAULT '1',
    blockid      integer,
    rowid        integer,
    colid        integer,
    fieldname    varchar(200),
    tablename    varchar(40),
    fieldnamechn varchar(200),
    tablenamechn varchar(200)
);
CREATE INDEX IF NOT EXISTS rptdatasource_rptid ON rptdatasource (rptid);

-- Check formulas and their parts; formula elements name the sub-table they
-- read in TABLENAME, which may be another sub-table.
CREATE TABLE IF NOT EXISTS rptcheckrule (
    rptid     varchar(8)  NOT NULL,
    version   varchar(10) NOT NULL DEFAULT '1',
    checkid   integer     NOT NULL,
    checkrule text,
    checktype varchar(2)
);
CREATE INDEX IF NOT EXISTS rptcheckrule_rptid ON rptcheckrule (rptid, checkid);

CREATE TABLE IF NOT EXISTS rptcheckrulerelatetable (
    rptid        varchar(8)  NOT NULL,
    version      varchar(10) NOT NULL DEFAULT '1',
    checkid      integer     NOT NULL,
    id           integer,
    tablename    varchar(8),
    tableversion varchar(10)
);
CREATE INDEX IF NOT EXISTS rptcheckrulerelatetable_rptid ON rptcheckrulerelatetable (rptid, checkid);

CREATE TABLE IF NOT EXISTS rptformula (
    rptid            varchar(8)  NOT NULL,
    version          varchar(10) NOT NULL DEFAULT '1',
    checkid          integer     NOT NULL,
    formulaid        integer,
    expression       text,
    relation         varchar(10),
    itype            integer,
    ftype            integer,
    parentid         integer,
    originexpression text
);
CREATE INDEX IF NOT EXISTS rptformula_rptid ON rptformula (rptid, checkid);

CREATE TABLE IF NOT EXISTS rptformulaelement (
    rptid      varchar(8)  NOT NULL,
    version    varchar(10) NOT NULL DEFAULT '1',
    checkid    integer     NOT NULL,
    formulaid  integer,
    type       varchar(10),
    id         integer,
    tablename  varchar(8),
    rowid      integer,
    colid      integer,
    prefix     varchar(20),
    postfix    varchar(20),
    operator   varchar(10),
    expression text
);
CREATE INDEX IF NOT EXISTS rptformulaelement_rptid ON rptformulaelement (rptid, checkid);
CREATE INDEX IF NOT EXISTS rptformulaelement_tablename ON rptformulaelement (tablename);

-- Tables the separate report program writes: its measure bindings, cells,
-- per-template fetch conditions and the filled reports with their data.
CREATE TABLE IF NOT EXISTS rptmeasurebind (
    bindid    varchar(40) PRIMARY KEY,
    rptid     varchar(8)  NOT NULL,
    version   varchar(10) NOT NULL DEFAULT '1',
    blockid   integer,
    rowid     integer,
    colid     integer,
    remarks   varchar(200)
);
CREATE INDEX IF NOT EXISTS rptmeasurebind_rptid ON rptmeasurebind (rptid);

CREATE TABLE IF NOT EXISTS rptbindmeasure (
    bindid    varchar(40) NOT NULL,
    measureid varchar(40) NOT NULL,
    seqnum    integer,
    relation  varchar(10)
);
CREATE INDEX IF NOT EXISTS rptbindmeasure_bindid ON rptbindmeasure (bindid);

CREATE TABLE IF NOT EXISTS rptcell (
    rptid     varchar(8)  NOT NULL,
    version   varchar(10) NOT NULL DEFAULT '1',
    rowid     integer,
    colid     integer,
    celltype  varchar(10),
    content   text
);
CREATE INDEX IF NOT EXISTS rptcell_rptid ON rptcell (rptid);

CREATE TABLE IF NOT EXISTS rptsingletmp (
    tmpid     varchar(40) PRIMARY KEY,
    unitid    varchar(70),
    tmpname   varchar(200),
    content   bytea
);

CREATE TABLE IF NOT EXISTS rptsingletmpcondition (
    tmpid     varchar(40),
    rptid     varchar(8)  NOT NULL,
    unitid    varchar(70),
    conid     varchar(40),
    sqlseg    text,
    note      text
);
CREATE INDEX IF NOT EXISTS rptsingletmpcondition_rptid ON rptsingletmpcondition (rptid);

CREATE TABLE IF NOT EXISTS rptcombinefetch (
    fetchid   varchar(40) PRIMARY KEY,
    unitid    varchar(70),
    name      varchar(200),
    content   bytea
);

CREATE TABLE IF NOT EXISTS rptcombinefetchcondition (
    fetchid   varchar(40) NOT NULL,
    conid     varchar(40),
    unitid    varchar(70),
    caption   varchar(200),
    sortid    integer
);

CREATE TABLE IF NOT EXISTS rptcombinefetchcondelements (
    conid     varchar(40),
    rptid     varchar(8)  NOT NULL,
    sortid    integer,
    rowid     integer,
    colid     integer,
    relate    varchar(4)
);
CREATE INDEX IF NOT EXISTS rptcombinefetchcondelements_rptid ON rptcombinefetchcondelements (rptid);

CREATE TABLE IF NOT EXISTS rptreport (
    reportid  varchar(40) PRIMARY KEY,
    temid     varchar(8)  NOT NULL,
    orgid     varchar(70),
    durname   varchar(100),
    timebegin varchar(20),
    timeend   varchar(20),
    maketime  timestamp,
    content   bytea
);
CREATE INDEX IF NOT EXISTS rptreport_temid ON rptreport (temid);

CREATE TABLE IF NOT EXISTS rptreportdata (
    reportid  varchar(40) NOT NULL,
    unitid    varchar(70),
    rowid     integer,
    colid     integer,
    value     text
);
CREATE INDEX IF NOT EXISTS rptreportdata_reportid ON rptreportdata (reportid);

CREATE TABLE IF NOT EXISTS rptreportremark (
    reportid  varchar(40),
    orgid     varchar(70),
    remarks   text
);

CREATE TABLE IF NOT EXISTS rptcheckresult (
    reportid  varchar(40),
    orgid     varchar(70),
    checkid   integer,
    result    text
);

CREATE TABLE IF NOT EXISTS rptaddresslist (
    unitid    varchar(70),
    name      varchar(200),
    address   varchar(200),
    telephone varchar(60)
);

CREATE TABLE IF NOT EXISTS rptsetreportcover (
    classid   varchar(4),
    unitid    varchar(70),
    maintitle varchar(200),
    subtitle  varchar(200),
    makerone  varchar(200),
    makertwo  varchar(200),
    maketime  varchar(20)
);

-- Analysis tables: templates, their column items and the items' elements.
CREATE TABLE IF NOT EXISTS rptallfetch (
    classid   varchar(40)  PRIMARY KEY,
    tmpname   varchar(200) NOT NULL UNIQUE,
    sortid    integer,
    fetchtype varchar(2),
    content   bytea
);

CREATE TABLE IF NOT EXISTS rptallfetchcond (
    classid   varchar(40) NOT NULL,
    conid     varchar(40) PRIMARY KEY,
    levelnum  integer,
    sortid    integer,
    caption   varchar(200),
    parentid  varchar(40),
    pression  text,
    novisible varchar(1) DEFAULT '0'
);
CREATE INDEX IF NOT EXISTS rptallfetchcond_classid ON rptallfetchcond (classid, sortid);

CREATE TABLE IF NOT EXISTS rptallfetchcondele (
    conid      varchar(40) NOT NULL,
    sortid     integer,
    customtime varchar(1),
    timename   varchar(100),
    timebegin  varchar(20),
    timeend    varchar(20),
    rptid      varchar(8),
    caption    varchar(200),
    rowcol     varchar(20),
    row        integer,
    col        integer,
    relate     varchar(4),
    isneg      varchar(1),
    isdiv      varchar(1)
);
CREATE INDEX IF NOT EXISTS rptallfetchcondele_conid ON rptallfetchcondele (conid, sortid);

-- Named report periods of an organisation.
CREATE TABLE IF NOT EXISTS t_rpt_duration (
    orgid     varchar(70) NOT NULL,
    durname   varchar(100) NOT NULL,
    begintime varchar(20),
    endtime   varchar(20)
);
