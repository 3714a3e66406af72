-- The standard structure of a new installation: the record families, their
-- information sets and items, the join links, the code lookups, the business
-- views of the three management screens and the code tables.
--
-- The OS_* rows are the one source of truth. The physical tables are derived
-- from them by tessaly_materialise_structure(), which later upgrade scripts
-- call again after they have added metadata of their own.
--
-- Conventions kept here:
--   * table and item names are stored in upper case in the metadata; the
--     physical tables are created unquoted, so PostgreSQL keeps them in lower
--     case and the names compare case-insensitively;
--   * dates are text of 8 characters ("YYYYMMDD", or "YYYYMM" when only the
--     month is known; "<无>" marks a date known to be absent);
--   * every set except the main tables A01 and D01 carries the key of its
--     family (A0000 for persons, D0107 for organisations) as a system-managed
--     item captioned "外键", exactly as a set created on the structure screen;
--   * coded items carry 8 characters (the width of CODE in a code table),
--     items holding an organisation code 70 (the width of D0107).

-- ---------------------------------------------------------------------------
-- Record families and code-table groups
-- ---------------------------------------------------------------------------
INSERT INTO os_business (businesstype, caption, remarks, ordernum, iscodegroup, notusedbyadmin) VALUES
    ('A',  '党员',         '党员的人员信息集',                     1, 0, 0),
    ('C',  '申请入党人',   '入党申请、党籍和组织关系等信息集',     2, 0, 0),
    ('D',  '党组织',       '党组织及其所在单位的信息集',           3, 0, 0),
    ('GB', '国家标准代码', '国家标准代码集，随系统发布，不可修改', 4, 1, 0),
    ('ZB', '中央标准代码', '中央统一制定的代码集，随系统发布，不可修改', 5, 1, 0),
    ('KZ', '扩展代码',     '扩展代码集；本单位可在此新建以 KZ 开头的代码集', 6, 1, 0);

-- ---------------------------------------------------------------------------
-- Information sets
-- ---------------------------------------------------------------------------
INSERT INTO os_table (name, caption, remarks, ownertype, ismaintable, businesstype, ordernum, issinglerecord, notusedbyadmin) VALUES
    ('A01', '基本信息',       '人员基本信息，每人一条',               'otCorvane', 1, 'A', 1, 1, 0),
    ('A02', '职务信息',       '担任职务的历史',                       'otCorvane', 0, 'A', 2, 0, 0),
    ('A06', '专业技术职务',   '专业技术资格和聘任',                   'otCorvane', 0, 'A', 3, 0, 0),
    ('A08', '学历学位',       '学历和学位的历史',                     'otCorvane', 0, 'A', 4, 0, 0),
    ('A14', '奖惩信息',       '奖励和处分',                           'otCorvane', 0, 'A', 5, 0, 0),
    ('A98', '工作岗位',       '工作岗位的历史，最后一条为当前岗位',   'otCorvane', 0, 'A', 6, 0, 0),
    ('C01', '入党申请信息',   '申请入党到批准入党的各阶段',           'otCorvane', 0, 'C', 1, 1, 0),
    ('C02', '党籍信息',       '加入、转正、离开和恢复党籍',           'otCorvane', 0, 'C', 2, 1, 0),
    ('C03', '组织关系信息',   '进入和转离党支部',                     'otCorvane', 0, 'C', 3, 1, 0),
    ('C06', '民主评议',       '民主评议党员的结果',                   'otCorvane', 0, 'C', 4, 0, 0),
    ('C09', '流动党员',       '流出和流入的情况',                     'otCorvane', 0, 'C', 5, 1, 0),
    ('C12', '出国出境',       '出国（境）和回国的情况',               'otCorvane', 0, 'C', 6, 1, 0),
    ('C62', '困难党员',       '生活困难党员和老党员的关怀帮扶',       'otCorvane', 0, 'C', 7, 1, 0),
    ('D01', '基本情况',       '党组织基本情况，每个党组织一条',       'otCorvane', 1, 'D', 1, 1, 0),
    ('D05', '党组织奖惩信息', '党组织受到的奖励和处分',               'otCorvane', 0, 'D', 2, 0, 0),
    ('D16', '所在单位信息',   '党组织所在的单位',                     'otCorvane', 0, 'D', 3, 0, 0),
    ('D30', '班子成员',       '领导班子成员',                         'otCorvane', 0, 'D', 4, 0, 0);

-- ---------------------------------------------------------------------------
-- Information items, in screen order per set. Kind: S text, D date, I
-- integer, F amount, B yes/no text. "lookup" names the code table, or D01
-- for an organisation code. The key items of the sets other than A01 and
-- D01 are added below from the family's key.
-- ---------------------------------------------------------------------------
CREATE TEMP TABLE std_item (
    seq       serial,
    tablename text NOT NULL,
    fieldname text NOT NULL,
    caption   text NOT NULL,
    kind      char(1) NOT NULL,
    size      integer,
    lookup    text,
    required  integer NOT NULL DEFAULT 0,
    managed   integer NOT NULL DEFAULT 0,
    iskey     integer NOT NULL DEFAULT 0
);

INSERT INTO std_item (tablename, fieldname, caption, kind, size, lookup, required, managed, iskey) VALUES
    -- A01 基本信息
    ('A01', 'A0000',  '人员编号',           'S', 50,  NULL,     1, 1, 1),
    ('A01', 'A0101',  '姓名',               'S', 30,  NULL,     1, 0, 0),
    ('A01', 'AKKY',   '姓名简拼',           'S', 20,  NULL,     0, 1, 0),
    ('A01', 'A0104',  '性别',               'S', 8,   'KZ55',   1, 0, 0),
    ('A01', 'A0107A', '出生日期',           'D', 8,   NULL,     1, 0, 0),
    ('A01', 'A0107',  '出生年月日',         'D', 8,   NULL,     0, 1, 0),
    ('A01', 'A0111',  '籍贯',               'S', 8,   'ZB01_1', 1, 0, 0),
    ('A01', 'A0117',  '民族',               'S', 8,   'GB3304', 1, 0, 0),
    ('A01', 'A0184',  '身份证号码',         'S', 18,  NULL,     0, 0, 0),
    ('A01', 'A0134',  '参加工作日期',       'D', 8,   NULL,     0, 0, 0),
    ('A01', 'A0141',  '其他党团',           'S', 8,   'GB4762', 0, 0, 0),
    ('A01', 'A0144',  '加入其他党团日期',   'D', 8,   NULL,     0, 0, 0),
    ('A01', 'A0162',  '组织关系所在单位',   'S', 100, NULL,     0, 0, 0),
    ('A01', 'A0121',  '家庭住址',           'S', 100, NULL,     0, 0, 0),
    ('A01', 'A0124',  '联系电话',           'S', 30,  NULL,     0, 0, 0),
    ('A01', 'A0181',  '户口所在派出所',     'S', 60,  NULL,     0, 0, 0),
    ('A01', 'A0193',  '月交纳党费金额(元)', 'F', NULL, NULL,    0, 0, 0),
    ('A01', 'A0159',  '人员状态',           'S', 8,   'KZ15',   0, 1, 0),
    ('A01', 'A0160',  '所在党组织',         'S', 70,  'D01',    0, 1, 0),
    ('A01', 'SORTID', '排序号',             'I', NULL, NULL,    0, 1, 0),
    -- A02 职务信息
    ('A02', 'A0201',  '任职机构',           'S', 70,  'D01',    0, 0, 0),
    ('A02', 'A0203',  '任职党组织',         'S', 70,  'D01',    0, 0, 0),
    ('A02', 'A0215',  '职务名称',           'S', 8,   'KZ27',   0, 0, 0),
    ('A02', 'A0217',  '职务全称',           'S', 100, NULL,     0, 0, 0),
    ('A02', 'A0221',  '职务级别',           'S', 8,   'ZB09',   0, 0, 0),
    ('A02', 'A0243',  '批准任职日期',       'D', 8,   NULL,     0, 0, 0),
    ('A02', 'A0265',  '批准免职日期',       'D', 8,   NULL,     0, 0, 0),
    -- A06 专业技术职务
    ('A06', 'A0601',  '专业技术资格',       'S', 8,   'ZB08',   0, 0, 0),
    ('A06', 'A0604',  '获得资格日期',       'D', 8,   NULL,     0, 0, 0),
    ('A06', 'A0624',  '专业技术职务',       'S', 8,   'ZB16',   0, 0, 0),
    ('A06', 'A0631',  '聘任起始日期',       'D', 8,   NULL,     0, 0, 0),
    ('A06', 'A0634',  '聘任终止日期',       'D', 8,   NULL,     0, 0, 0),
    -- A08 学历学位
    ('A08', 'A0801',  '学历',               'S', 8,   'ZB64',   0, 0, 0),
    ('A08', 'A0837',  '教育类别',           'S', 8,   'KZ32',   0, 0, 0),
    ('A08', 'A0804',  '入学日期',           'D', 8,   NULL,     0, 0, 0),
    ('A08', 'A0807',  '毕业日期',           'D', 8,   NULL,     0, 0, 0),
    ('A08', 'A0851',  '学位',               'S', 8,   'ZB65',   0, 0, 0),
    ('A08', 'A0854',  '学位授予日期',       'D', 8,   NULL,     0, 0, 0),
    -- A14 奖惩信息
    ('A14', 'A1404',  '奖惩名称',           'S', 8,   'ZB18',   0, 0, 0),
    ('A14', 'A1407A', '奖惩批准日期',       'D', 8,   NULL,     0, 0, 0),
    ('A14', 'A1407',  '奖惩批准年月日',     'D', 8,   NULL,     0, 1, 0),
    ('A14', 'A1411A', '批准机关',           'S', 60,  NULL,     0, 0, 0),
    ('A14', 'A1414',  '批准机关级别',       'S', 8,   'KZ53',   0, 0, 0),
    ('A14', 'A1417',  '奖惩原因',           'S', 8,   'KZ43',   0, 0, 0),
    ('A14', 'A1424',  '奖惩撤销日期',       'D', 8,   NULL,     0, 0, 0),
    -- A98 工作岗位
    ('A98', 'A9801',  '开始日期',           'D', 8,   NULL,     0, 0, 0),
    ('A98', 'A9804',  '截止日期',           'D', 8,   NULL,     0, 0, 0),
    ('A98', 'A9811',  '工作岗位',           'S', 8,   'KZ42',   0, 0, 0),
    ('A98', 'A9814',  '工作单位及职务',     'S', 100, NULL,     0, 0, 0),
    ('A98', 'A9821',  '新社会阶层人员',     'S', 8,   'KZ19',   0, 0, 0),
    ('A98', 'A9831',  '一线情况',           'S', 8,   'KZ08',   0, 0, 0),
    -- C01 入党申请信息
    ('C01', 'C0101',  '申请入党日期',       'D', 8,   NULL,     1, 0, 0),
    ('C01', 'C0104',  '申请时所在党组织',   'S', 70,  'D01',    0, 0, 0),
    ('C01', 'C0177',  '列为入党积极分子日期', 'D', 8, NULL,     0, 0, 0),
    ('C01', 'C0181',  '列为发展对象日期',   'D', 8,   NULL,     0, 0, 0),
    ('C01', 'C0184',  '支部大会通过日期',   'D', 8,   NULL,     0, 0, 0),
    ('C01', 'C0187',  '上级组织批准日期',   'D', 8,   NULL,     0, 0, 0),
    ('C01', 'C0122',  '培养联系人',         'S', 60,  NULL,     0, 0, 0),
    ('C01', 'C0123',  '最近培训日期',       'D', 8,   NULL,     0, 0, 0),
    ('C01', 'C0124',  '最近培训结果',       'S', 20,  NULL,     0, 0, 0),
    ('C01', 'C0121',  '组织培养培训备注',   'S', 200, NULL,     0, 0, 0),
    -- C02 党籍信息
    ('C02', 'C0201A', '加入中共组织日期',   'D', 8,   NULL,     1, 0, 0),
    ('C02', 'C0201',  '加入中共组织年月日', 'D', 8,   NULL,     0, 1, 0),
    ('C02', 'C0211',  '加入中共组织类型',   'S', 8,   'ZB61',   0, 0, 0),
    ('C02', 'C0257',  '入党时所在党组织',   'S', 70,  'D01',    0, 0, 0),
    ('C02', 'C0217',  '转正日期',           'D', 8,   NULL,     0, 0, 0),
    ('C02', 'C0218',  '转正情况',           'S', 8,   'ZB62',   0, 0, 0),
    ('C02', 'C0221A', '离开中共组织日期',   'D', 8,   NULL,     0, 0, 0),
    ('C02', 'C0221',  '离开中共组织年月日', 'D', 8,   NULL,     0, 1, 0),
    ('C02', 'C0231',  '离开中共组织类型',   'S', 8,   'ZB61',   0, 0, 0),
    ('C02', 'C0227',  '出党原因',           'S', 8,   'KZ43',   0, 0, 0),
    ('C02', 'C0247',  '恢复党籍日期',       'D', 8,   NULL,     0, 0, 0),
    -- C03 组织关系信息
    ('C03', 'C0301',  '所在党支部',         'S', 70,  'D01',    0, 0, 0),
    ('C03', 'C0304',  '进入党支部日期',     'D', 8,   NULL,     1, 0, 0),
    ('C03', 'C0307',  '进入党支部类型',     'S', 8,   'ZB60',   0, 0, 0),
    ('C03', 'C0317',  '转离党支部日期',     'D', 8,   NULL,     0, 0, 0),
    ('C03', 'C0321',  '转离党支部类型',     'S', 8,   'ZB60',   0, 0, 0),
    ('C03', 'C0323',  '转出党组织',         'S', 70,  'D01',    0, 0, 0),
    ('C03', 'C0327',  '转往新单位党组织名称', 'S', 100, NULL,   0, 0, 0),
    -- C06 民主评议
    ('C06', 'C0601',  '开展评议日期',       'D', 8,   NULL,     0, 0, 0),
    ('C06', 'C0602',  '结束评议日期',       'D', 8,   NULL,     0, 0, 0),
    ('C06', 'C0603',  '评议结果',           'S', 8,   'KZ14',   0, 0, 0),
    ('C06', 'C0604',  '评议奖惩情况',       'S', 8,   'KZ10',   0, 0, 0),
    ('C06', 'C0607',  '评议奖惩原因',       'S', 8,   'KZ43',   0, 0, 0),
    -- C09 流动党员
    ('C09', 'C0921',  '流动党员类型',       'S', 8,   'KZ16',   0, 0, 0),
    ('C09', 'C0904',  '流出(入)日期',       'D', 8,   NULL,     0, 0, 0),
    ('C09', 'C0903',  '流动党员活动证号',   'S', 30,  NULL,     0, 0, 0),
    ('C09', 'C0911',  '流出(入)地区(省市县)', 'S', 8, 'ZB01',   0, 0, 0),
    ('C09', 'C0912',  '流出(入)地党组织名称', 'S', 100, NULL,   0, 0, 0),
    ('C09', 'C0914',  '外出务工经商单位名称', 'S', 100, NULL,   0, 0, 0),
    ('C09', 'C0915',  '流出(入)地联系人姓名', 'S', 30, NULL,    0, 0, 0),
    ('C09', 'C0917',  '流出(入)地联系人电话', 'S', 30, NULL,    0, 0, 0),
    ('C09', 'C0931',  '流动原因',           'S', 100, NULL,     0, 0, 0),
    ('C09', 'C0941',  '备注',               'S', 200, NULL,     0, 0, 0),
    -- C12 出国出境
    ('C12', 'C1201',  '出国（境）事由',     'S', 100, NULL,     0, 0, 0),
    ('C12', 'C1237',  '出国（境）日期',     'D', 8,   NULL,     0, 0, 0),
    ('C12', 'C1251',  '在国（境）外期间联系方式', 'S', 100, NULL, 0, 0, 0),
    ('C12', 'C1254',  '是否已回国',         'S', 8,   'KZ40',   0, 0, 0),
    ('C12', 'C1255',  '回国日期',           'D', 8,   NULL,     0, 0, 0),
    ('C12', 'C1257',  '回国后组织关系情况', 'S', 100, NULL,     0, 0, 0),
    -- C62 困难党员
    ('C62', 'C6206',  '建国前入党没有工作老党员', 'S', 8, 'KZ40', 0, 0, 0),
    ('C62', 'C6210',  '是否享受优抚对象抚恤补助', 'S', 8, 'KZ40', 0, 0, 0),
    ('C62', 'C6211',  '是否享受党内关怀帮扶', 'S', 8,  'KZ40',   0, 0, 0),
    ('C62', 'C6212',  '生活困难党员类型',   'S', 8,   'KZ24',   0, 0, 0),
    ('C62', 'C6213',  '是否享受城镇最低生活保障费', 'S', 8, 'KZ40', 0, 0, 0),
    ('C62', 'C6215',  '困难情况说明',       'S', 200, NULL,     0, 0, 0),
    -- D01 基本情况
    ('D01', 'D0107',  '党组织代码',         'S', 70,  NULL,     1, 0, 1),
    ('D01', 'D0101',  '党组织名称',         'S', 100, NULL,     1, 0, 0),
    ('D01', 'D0121',  '组织类别',           'S', 8,   'ZB50',   1, 0, 0),
    ('D01', 'D0123',  '党组织属地关系',     'S', 8,   'ZB51',   1, 0, 0),
    ('D01', 'D0144',  '批准建立党组织日期', 'D', 8,   NULL,     0, 0, 0),
    ('D01', 'D0171',  '领导班子当选日期',   'D', 8,   NULL,     0, 0, 0),
    ('D01', 'D0177',  '本届届满日期',       'D', 8,   NULL,     0, 0, 0),
    ('D01', 'D0174',  '选举方式',           'S', 8,   'ZB52',   0, 0, 0),
    ('D01', 'D0178',  '应到会人数',         'I', NULL, NULL,    0, 0, 0),
    ('D01', 'D0179',  '实到会人数',         'I', NULL, NULL,    0, 0, 0),
    ('D01', 'D0181',  '开展评议日期',       'D', 8,   NULL,     0, 0, 0),
    ('D01', 'D0184',  '结束评议日期',       'D', 8,   NULL,     0, 0, 0),
    ('D01', 'D0191',  '通讯地址',           'S', 100, NULL,     0, 0, 0),
    ('D01', 'D0192',  '邮政编码',           'S', 6,   NULL,     0, 0, 0),
    ('D01', 'D0193',  '联系电话',           'S', 30,  NULL,     0, 0, 0),
    ('D01', 'D0194',  '传真号码',           'S', 30,  NULL,     0, 0, 0),
    ('D01', 'D0127',  '上级党组织代码',     'S', 70,  'D01',    0, 1, 0),
    ('D01', 'SORTID', '排序号',             'I', NULL, NULL,    0, 1, 0),
    -- D05 党组织奖惩信息
    ('D05', 'D0501',  '奖惩名称',           'S', 8,   'ZB18',   0, 0, 0),
    ('D05', 'D0507',  '奖惩日期',           'D', 8,   NULL,     0, 0, 0),
    -- D16 所在单位信息
    ('D16', 'D1601A', '单位名称',           'S', 100, NULL,     0, 0, 0),
    ('D16', 'D1624',  '单位隶属关系',       'S', 8,   'GB12404', 0, 0, 0),
    ('D16', 'D1631',  '单位性质类别',       'S', 8,   'ZB04',   0, 0, 0),
    ('D16', 'D1634',  '单位所属行业',       'S', 8,   'GB4754', 0, 0, 0),
    ('D16', 'D1660',  '经济类型',           'S', 8,   'KZ04',   0, 0, 0),
    ('D16', 'D1664',  '企业类型',           'S', 8,   'KZ56',   0, 0, 0),
    ('D16', 'D1661',  '企业规模',           'S', 8,   'KZ17',   0, 0, 0),
    ('D16', 'D1699',  '法人单位标识',       'S', 8,   'KZ40',   0, 0, 0),
    ('D16', 'D1671',  '单位建立党的基层组织情况', 'S', 8, 'KZ34', 0, 0, 0),
    ('D16', 'D1674',  '政府部门建立党组织情况', 'S', 8, 'KZ21', 0, 0, 0),
    ('D16', 'D1677',  '城市街道、社区、镇、乡、村标识', 'S', 8, 'KZ22', 0, 0, 0),
    ('D16', 'D1681',  '中介组织类型',       'S', 8,   'KZ18',   0, 0, 0),
    ('D16', 'D1689',  '建立党员服务机构标识', 'S', 8, 'KZ40',   0, 0, 0),
    ('D16', 'D1691',  '在岗职工数',         'I', NULL, NULL,    0, 0, 0),
    ('D16', 'D1692',  '35岁以下在岗职工数', 'I', NULL, NULL,    0, 0, 0),
    ('D16', 'D1694',  '在岗职工工人数',     'I', NULL, NULL,    0, 0, 0),
    ('D16', 'D1697',  '在岗专业技术人员数', 'I', NULL, NULL,    0, 0, 0),
    ('D16', 'SORTID', '排序号',             'I', NULL, NULL,    0, 1, 0),
    -- D30 班子成员
    ('D30', 'D3001',  '届次',               'S', 10,  NULL,     0, 0, 0),
    ('D30', 'D3004',  '姓名',               'S', 30,  NULL,     0, 0, 0),
    ('D30', 'D3007',  '职务名称',           'S', 8,   'KZ27',   0, 0, 0),
    ('D30', 'D3011',  '职务全称',           'S', 100, NULL,     0, 0, 0),
    ('D30', 'D3014',  '职务级别',           'S', 8,   'ZB09',   0, 0, 0),
    ('D30', 'D3017',  '批准任职日期',       'D', 8,   NULL,     0, 0, 0),
    ('D30', 'D3021',  '批准免职日期',       'D', 8,   NULL,     0, 0, 0),
    ('D30', 'SORTID', '排序号',             'I', NULL, NULL,    0, 1, 0);

-- Key items of the sets that hang on a main table: the family's key, as the
-- structure screen would create it. An organisation set's key also looks up
-- D01, so that a change of organisation code reaches its rows and the
-- operation log can name the organisation.
INSERT INTO std_item (seq, tablename, fieldname, caption, kind, size, lookup, required, managed, iskey)
SELECT 0, t.name,
       CASE WHEN t.businesstype = 'D' THEN 'D0107' ELSE 'A0000' END,
       '外键', 'S',
       CASE WHEN t.businesstype = 'D' THEN 70 ELSE 50 END,
       CASE WHEN t.businesstype = 'D' THEN 'D01' END,
       1, 1, 1
FROM os_table t
JOIN os_business b ON b.businesstype = t.businesstype AND b.iscodegroup = 0
WHERE t.ismaintable = 0;

INSERT INTO os_field (tablename, fieldname, caption, fieldsize, fieldtype, iskey, notusedbyadmin,
                      isnullable, isstatrequired, issystemmanaged, ownertype, remarks, ordernum, computesql)
SELECT i.tablename, i.fieldname, i.caption,
       CASE i.kind WHEN 'I' THEN 0 WHEN 'F' THEN 0 ELSE i.size END,
       CASE i.kind WHEN 'S' THEN 'dbftString' WHEN 'D' THEN 'dbftDate' WHEN 'I' THEN 'dbftInt'
                   WHEN 'F' THEN 'dbftDouble' WHEN 'B' THEN 'dbftBool' END,
       i.iskey, 0, 1 - i.required, 0, i.managed, 'otCorvane', '',
       row_number() OVER (PARTITION BY i.tablename ORDER BY i.seq) - 1,
       ''
FROM std_item i;

-- ---------------------------------------------------------------------------
-- Join links: each person set hangs on A01 by the person key, each
-- organisation set on D01 by the organisation code, and a person reaches his
-- organisation through A01.A0160.
-- ---------------------------------------------------------------------------
INSERT INTO os_tablelink (fromtable, fromfield, totable, tofield, linktype, ordernum, remarks)
SELECT CASE WHEN t.businesstype = 'D' THEN 'D01' ELSE 'A01' END,
       CASE WHEN t.businesstype = 'D' THEN 'D0107' ELSE 'A0000' END,
       t.name,
       CASE WHEN t.businesstype = 'D' THEN 'D0107' ELSE 'A0000' END,
       'ltLeftJoin', 0, ''
FROM os_table t
JOIN os_business b ON b.businesstype = t.businesstype AND b.iscodegroup = 0
WHERE t.ismaintable = 0
ORDER BY b.ordernum, t.ordernum;

INSERT INTO os_tablelink (fromtable, fromfield, totable, tofield, linktype, ordernum, remarks)
VALUES ('A01', 'A0160', 'D01', 'D0107', 'ltLeftJoin', 0, '人员所在党组织');

-- ---------------------------------------------------------------------------
-- Code lookups: a code table shows CODE_ABR2 for CODE; an organisation code
-- shows the organisation's name and builds its tree through D0127.
-- ---------------------------------------------------------------------------
INSERT INTO os_lookup (sourcetable, sourcefield, fromtable, fromfield, displayfield, parentfieldname, remarks)
SELECT i.tablename, i.fieldname, i.lookup,
       CASE WHEN i.lookup = 'D01' THEN 'D0107' ELSE 'CODE' END,
       CASE WHEN i.lookup = 'D01' THEN 'D0101' ELSE 'CODE_ABR2' END,
       CASE WHEN i.lookup = 'D01' THEN 'D0127' END,
       ''
FROM std_item i
WHERE i.lookup IS NOT NULL
ORDER BY i.tablename, i.seq;

-- ---------------------------------------------------------------------------
-- Code tables. Their items are those of GB10301, the template every new code
-- table copies (tessaly_materialise_structure copies them to the others).
-- ---------------------------------------------------------------------------
INSERT INTO os_table (name, caption, remarks, ownertype, ismaintable, businesstype, ordernum, issinglerecord, notusedbyadmin)
SELECT v.name, v.caption, v.remarks, 'otCorvane', 0, v.businesstype,
       row_number() OVER (PARTITION BY v.businesstype ORDER BY v.seq), 0, 0
FROM (VALUES
    (1,  'GB10301', '代码集模板',           'GB', '代码集的标准结构，新建代码集复制其信息项'),
    (2,  'GB3304',  '民族代码',             'GB', '中国各民族名称的罗马字母拼写法和代码'),
    (3,  'GB4762',  '政治面貌代码',         'GB', ''),
    (4,  'GB12404', '单位隶属关系代码',     'GB', ''),
    (5,  'GB4754',  '国民经济行业分类代码', 'GB', '门类以字母表示'),
    (6,  'ZB01',    '行政区划代码',         'ZB', ''),
    (7,  'ZB01_1',  '籍贯代码',             'ZB', '省（区、市）和地（市、州、盟）两级'),
    (8,  'ZB04',    '单位性质类别代码',     'ZB', ''),
    (9,  'ZB08',    '专业技术资格代码',     'ZB', ''),
    (10, 'ZB09',    '职务级别代码',         'ZB', ''),
    (11, 'ZB0911',  '其他人员职务级别代码', 'ZB', '非机关工作人员的职务级别'),
    (12, 'ZB16',    '专业技术职务代码',     'ZB', ''),
    (13, 'ZB18',    '奖惩名称代码',         'ZB', '1、2、3 开头为奖励，4、5 开头为处分'),
    (14, 'ZB50',    '党组织类别代码',       'ZB', ''),
    (15, 'ZB51',    '党组织属地关系代码',   'ZB', ''),
    (16, 'ZB52',    '选举方式代码',         'ZB', ''),
    (17, 'ZB60',    '党员组织关系变动类别代码', 'ZB', '0 开头为党籍变动，1 开头为进入党支部，2 开头为转离党支部'),
    (18, 'ZB61',    '加入和离开中共组织类型代码', 'ZB', '1 开头为加入，2 开头为离开'),
    (19, 'ZB62',    '转正情况代码',         'ZB', ''),
    (20, 'ZB64',    '学历代码',             'ZB', ''),
    (21, 'ZB65',    '学位代码',             'ZB', ''),
    (22, 'KZ04',    '经济类型代码',         'KZ', ''),
    (23, 'KZ08',    '一线情况代码',         'KZ', ''),
    (24, 'KZ10',    '评议奖惩情况代码',     'KZ', '0 开头为表彰，1 开头为纪律处分，2 开头为其他处理'),
    (25, 'KZ14',    '评议结果代码',         'KZ', ''),
    (26, 'KZ15',    '人员状态代码',         'KZ', '1 至 3 为申请入党人，4、5、7 为党员，6 为历史党员'),
    (27, 'KZ16',    '流动党员类型代码',     'KZ', '1 开头为流出，2 开头为流入'),
    (28, 'KZ17',    '企业规模代码',         'KZ', ''),
    (29, 'KZ18',    '中介组织类型代码',     'KZ', ''),
    (30, 'KZ19',    '新社会阶层人员代码',   'KZ', ''),
    (31, 'KZ21',    '政府部门建立党组织情况代码', 'KZ', ''),
    (32, 'KZ22',    '城市街道社区镇乡村标识代码', 'KZ', ''),
    (33, 'KZ24',    '生活困难党员类型代码', 'KZ', ''),
    (34, 'KZ27',    '职务名称代码',         'KZ', 'H 开头为党内职务'),
    (35, 'KZ32',    '教育类别代码',         'KZ', ''),
    (36, 'KZ34',    '单位建立党的基层组织情况代码', 'KZ', ''),
    (37, 'KZ40',    '是否代码',             'KZ', '0 否，1 是'),
    (38, 'KZ42',    '工作岗位代码',         'KZ', '3 开头为学生，5 开头为离退休人员'),
    (39, 'KZ43',    '奖惩原因代码',         'KZ', '1 开头为奖励原因，2 开头为处分原因'),
    (40, 'KZ53',    '批准机关级别代码',     'KZ', ''),
    (41, 'KZ55',    '性别代码',             'KZ', ''),
    (42, 'KZ56',    '企业类型代码',         'KZ', '')
) AS v (seq, name, caption, businesstype, remarks);

INSERT INTO os_field (tablename, fieldname, caption, fieldsize, fieldtype, iskey, notusedbyadmin,
                      isnullable, isstatrequired, issystemmanaged, ownertype, remarks, ordernum, computesql)
SELECT 'GB10301', v.fieldname, v.caption, v.size, v.fieldtype, v.iskey, 0, 1 - v.iskey, 0, 0,
       'otCorvane', v.remarks, v.ordernum, ''
FROM (VALUES
    (0,  'CODE',           '代码',         8,   'dbftString', 1, '存入信息项的代码'),
    (1,  'CODE_NAME',      '名称',         80,  'dbftString', 0, '全称'),
    (2,  'CODE_ABR1',      '简称',         60,  'dbftString', 0, ''),
    (3,  'CODE_ABR2',      '显示名称',     60,  'dbftString', 0, '列表、代码树和查询结果中显示的名称'),
    (4,  'CODE_LEVEL',     '代码级别',     0,   'dbftDouble', 0, '在代码树中的层次，从 1 开始'),
    (5,  'CODE_LEAF',      '是否可选',     1,   'dbftString', 0, '1 可选，0 仅为分组'),
    (6,  'SUP_CODE',       '上级代码',     8,   'dbftString', 0, '顶层为空'),
    (7,  'ININO',          '排列顺序',     0,   'dbftDouble', 0, ''),
    (8,  'CODE_ASSIST',    '辅助代码',     10,  'dbftString', 0, ''),
    (9,  'INVALID',        '是否使用',     2,   'dbftString', 0, '1 使用，其他值不在列表中出现'),
    (10, 'CODE_ANAME',     '别名',         100, 'dbftString', 0, ''),
    (11, 'CODE_BSPELLING', '拼音全拼',     50,  'dbftString', 0, ''),
    (12, 'CODE_SPELLING',  '拼音简码',     100, 'dbftString', 0, '名称各字拼音的首字母'),
    (13, 'START_DATE',     '启用日期',     8,   'dbftDate',   0, ''),
    (14, 'STOP_DATE',      '停用日期',     8,   'dbftDate',   0, '')
) AS v (ordernum, fieldname, caption, size, fieldtype, iskey, remarks);

-- ---------------------------------------------------------------------------
-- Business views: the sets and items each management screen shows.
-- ---------------------------------------------------------------------------
INSERT INTO os_custom_business (businesstype, caption, systype, ordernum) VALUES
    ('PartyOrg',         '党组织信息',     'D', 1),
    ('PartyMember',      '党员信息',       'A', 2),
    ('ApplyPartyMember', '申请入党人信息', 'C', 3);

CREATE TEMP TABLE std_view (
    businesstype text NOT NULL,
    tablename    text NOT NULL,
    ordernum     integer NOT NULL,
    omitted      text[] NOT NULL DEFAULT '{}'
);

INSERT INTO std_view (businesstype, tablename, ordernum, omitted) VALUES
    ('PartyOrg', 'D01', 1, '{}'),
    ('PartyOrg', 'D16', 2, '{}'),
    ('PartyOrg', 'D30', 3, '{}'),
    ('PartyOrg', 'D05', 4, '{}'),
    ('PartyMember', 'A01', 1, '{}'),
    ('PartyMember', 'C02', 2, '{}'),
    ('PartyMember', 'C03', 3, '{}'),
    ('PartyMember', 'A08', 4, '{}'),
    ('PartyMember', 'A98', 5, '{}'),
    ('PartyMember', 'A02', 6, '{}'),
    ('PartyMember', 'A06', 7, '{}'),
    ('PartyMember', 'A14', 8, '{}'),
    ('PartyMember', 'C06', 9, '{}'),
    ('PartyMember', 'C09', 10, '{}'),
    ('PartyMember', 'C12', 11, '{}'),
    ('PartyMember', 'C62', 12, '{}'),
    -- applicants pay no membership dues
    ('ApplyPartyMember', 'A01', 1, '{A0193}'),
    ('ApplyPartyMember', 'C01', 2, '{}'),
    ('ApplyPartyMember', 'A08', 3, '{}'),
    ('ApplyPartyMember', 'A98', 4, '{}'),
    ('ApplyPartyMember', 'A02', 5, '{}'),
    ('ApplyPartyMember', 'A06', 6, '{}'),
    ('ApplyPartyMember', 'A14', 7, '{}');

INSERT INTO os_custom_table (businesstype, tablename, ordernum)
SELECT businesstype, tablename, ordernum FROM std_view ORDER BY businesstype, ordernum;

-- The key item comes first (order 1), the other items follow in set order.
INSERT INTO os_custom_field (businesstype, tablename, fieldname, ordernum)
SELECT v.businesstype, v.tablename, f.fieldname,
       row_number() OVER (PARTITION BY v.businesstype, v.tablename
                          ORDER BY f.iskey DESC, f.ordernum, f.fieldname)
FROM std_view v
JOIN os_field f ON f.tablename = v.tablename
WHERE f.fieldname <> ALL (v.omitted);

-- ---------------------------------------------------------------------------
-- Physical tables from the metadata
-- ---------------------------------------------------------------------------

-- Creates every missing table and column that the metadata describes and
-- returns the number of objects it created. Information sets get one column
-- per ordinary item (computed items have none), a primary key on the key of
-- a main table, and indexes on the key of every other set and on the
-- organisation codes of the main tables. Code tables get the fixed code-table
-- layout and, when they have no item rows yet, the item rows of GB10301.
-- Existing columns are never altered or dropped, so the routine can run after
-- every upgrade.
CREATE OR REPLACE FUNCTION tessaly_materialise_structure()
RETURNS integer LANGUAGE plpgsql AS $$
DECLARE
    t        record;
    f        record;
    keyfield text;
    keysize  integer;
    coltype  text;
    relname  text;
    changes  integer := 0;
    n        integer;
BEGIN
    FOR t IN
        SELECT upper(trim(ot.name)) AS name, ot.businesstype, COALESCE(ot.ismaintable, 0) AS ismaintable,
               COALESCE(ob.iscodegroup, 0) AS iscodegroup
        FROM os_table ot
        JOIN os_business ob ON ob.businesstype = ot.businesstype
        ORDER BY ob.ordernum, ot.ordernum, ot.name
    LOOP
        IF t.name !~ '^[A-Z][A-Z0-9_]*$' THEN
            RAISE EXCEPTION 'information set name "%" is not a valid table name', t.name;
        END IF;
        relname := lower(t.name);

        IF t.iscodegroup <> 0 THEN
            IF to_regclass('public.' || relname) IS NULL THEN
                EXECUTE format('CREATE TABLE %I (CODE CHARACTER VARYING(8) NOT NULL,'
                    'CODE_NAME CHARACTER VARYING(80),CODE_ABR1 CHARACTER VARYING(60),'
                    'CODE_ABR2 CHARACTER VARYING(60),CODE_LEVEL DOUBLE PRECISION,'
                    'CODE_LEAF CHARACTER VARYING(1),SUP_CODE CHARACTER VARYING(8),'
                    'ININO DOUBLE PRECISION,CODE_ASSIST CHARACTER VARYING(10),'
                    'INVALID CHARACTER VARYING(2),CODE_ANAME CHARACTER VARYING(100),'
                    'CODE_BSPELLING CHARACTER VARYING(50),CODE_SPELLING CHARACTER VARYING(100),'
                    'START_DATE CHARACTER VARYING(8),STOP_DATE CHARACTER VARYING(8),'
                    'PRIMARY KEY(CODE))', relname);
                changes := changes + 1;
            END IF;
            IF t.name <> 'GB10301' AND NOT EXISTS (SELECT 1 FROM os_field WHERE upper(tablename) = t.name) THEN
                INSERT INTO os_field (tablename, fieldname, caption, fieldsize, fieldtype, iskey, notusedbyadmin,
                                      isnullable, isstatrequired, issystemmanaged, ownertype, remarks, ordernum,
                                      computesql)
                SELECT t.name, fieldname, caption, fieldsize, fieldtype, iskey, notusedbyadmin, isnullable,
                       isstatrequired, issystemmanaged, ownertype, remarks, ordernum, computesql
                FROM os_field WHERE tablename = 'GB10301';
                GET DIAGNOSTICS n = ROW_COUNT;
                IF n > 0 THEN
                    changes := changes + 1;
                END IF;
            END IF;
            CONTINUE;
        END IF;

        -- Information set: its key is its key item, else the family's key.
        keyfield := NULL;
        SELECT upper(trim(fieldname)), fieldsize INTO keyfield, keysize
        FROM os_field WHERE upper(tablename) = t.name AND iskey <> 0
        ORDER BY ordernum LIMIT 1;
        IF keyfield IS NULL THEN
            keyfield := CASE WHEN t.businesstype = 'D' THEN 'D0107' ELSE 'A0000' END;
        END IF;
        IF COALESCE(keysize, 0) <= 0 THEN
            keysize := CASE WHEN t.businesstype = 'D' THEN 70 ELSE 50 END;
        END IF;

        IF to_regclass('public.' || relname) IS NULL THEN
            EXECUTE format('CREATE TABLE %I (%I CHARACTER VARYING(%s))', relname, lower(keyfield), keysize);
            changes := changes + 1;
        END IF;

        FOR f IN
            SELECT upper(trim(fieldname)) AS fieldname, trim(fieldtype) AS fieldtype, fieldsize
            FROM os_field
            WHERE upper(tablename) = t.name AND COALESCE(trim(computesql), '') = ''
            ORDER BY ordernum, fieldname
        LOOP
            IF f.fieldname !~ '^[A-Z][A-Z0-9_]*$' THEN
                RAISE EXCEPTION 'item name "%.%" is not a valid column name', t.name, f.fieldname;
            END IF;
            CONTINUE WHEN EXISTS (SELECT 1 FROM information_schema.columns
                                  WHERE table_schema = 'public' AND table_name = relname
                                    AND column_name = lower(f.fieldname));
            coltype := CASE f.fieldtype
                WHEN 'dbftInt' THEN 'INTEGER'
                WHEN 'dbftDouble' THEN 'NUMERIC(12,2)'
                WHEN 'dbftString' THEN 'CHARACTER VARYING(' || f.fieldsize || ')'
                WHEN 'dbftDate' THEN 'CHARACTER VARYING(' || f.fieldsize || ')'
                WHEN 'dbftBool' THEN 'CHARACTER VARYING(' || f.fieldsize || ')'
            END;
            IF coltype IS NULL THEN
                RAISE EXCEPTION 'item %.% has no storage type (FIELDTYPE "%", FIELDSIZE %)',
                    t.name, f.fieldname, f.fieldtype, f.fieldsize;
            END IF;
            IF f.fieldtype NOT IN ('dbftInt', 'dbftDouble') AND COALESCE(f.fieldsize, 0) <= 0 THEN
                RAISE EXCEPTION 'text item %.% needs a size above 0', t.name, f.fieldname;
            END IF;
            EXECUTE format('ALTER TABLE %I ADD COLUMN %I %s', relname, lower(f.fieldname), coltype);
            changes := changes + 1;
        END LOOP;

        IF t.ismaintable <> 0 THEN
            IF NOT EXISTS (SELECT 1 FROM pg_constraint
                           WHERE conrelid = to_regclass('public.' || relname) AND contype = 'p') THEN
                EXECUTE format('ALTER TABLE %I ADD PRIMARY KEY (%I)', relname, lower(keyfield));
                changes := changes + 1;
            END IF;
            -- organisation codes of a main table: A01.A0160, D01.D0127
            FOR f IN
                SELECT upper(trim(l.sourcefield)) AS fieldname
                FROM os_lookup l
                WHERE upper(trim(l.sourcetable)) = t.name AND upper(trim(l.fromtable)) = 'D01'
                  AND upper(trim(l.sourcefield)) <> keyfield
                ORDER BY 1
            LOOP
                IF to_regclass('public.' || relname || '_' || lower(f.fieldname) || '_idx') IS NULL
                   AND EXISTS (SELECT 1 FROM information_schema.columns
                               WHERE table_schema = 'public' AND table_name = relname
                                 AND column_name = lower(f.fieldname)) THEN
                    EXECUTE format('CREATE INDEX %I ON %I (%I)', relname || '_' || lower(f.fieldname) || '_idx',
                                   relname, lower(f.fieldname));
                    changes := changes + 1;
                END IF;
            END LOOP;
        ELSIF to_regclass('public.' || relname || '_' || lower(keyfield) || '_idx') IS NULL THEN
            EXECUTE format('CREATE INDEX %I ON %I (%I)', relname || '_' || lower(keyfield) || '_idx',
                           relname, lower(keyfield));
            changes := changes + 1;
        END IF;
    END LOOP;

    -- The views over the multi-record sets keep the column list of the moment
    -- they were made; remake them when a table or column arrived.
    IF changes > 0 AND to_regprocedure('tessaly_refresh_views()') IS NOT NULL THEN
        PERFORM tessaly_refresh_views();
    END IF;
    RETURN changes;
END $$;

DROP TABLE std_item;
DROP TABLE std_view;

SELECT tessaly_materialise_structure();
