-- The metadata store: record families, information sets, items, join links,
-- code lookups and the business views. Flags are integers 0/1; OWNERTYPE and
-- FIELDTYPE hold enumeration identifiers as text. Column order matters where
-- statements insert by position (OS_FIELD's first thirteen, OS_CUSTOM_TABLE).

CREATE TABLE os_business (
    businesstype   VARCHAR(20)  NOT NULL PRIMARY KEY,
    caption        VARCHAR(100),
    remarks        VARCHAR(500),
    ordernum       INTEGER,
    iscodegroup    INTEGER DEFAULT 0,
    notusedbyadmin INTEGER DEFAULT 0
);

CREATE TABLE os_table (
    name           VARCHAR(30)  NOT NULL PRIMARY KEY,
    caption        VARCHAR(100),
    remarks        VARCHAR(500),
    ownertype      VARCHAR(20),
    ismaintable    INTEGER DEFAULT 0,
    businesstype   VARCHAR(20),
    ordernum       INTEGER,
    issinglerecord INTEGER DEFAULT 0,
    notusedbyadmin INTEGER DEFAULT 0
);

CREATE TABLE os_field (
    tablename       VARCHAR(30)  NOT NULL,
    fieldname       VARCHAR(30)  NOT NULL,
    caption         VARCHAR(100),
    fieldsize       INTEGER,
    fieldtype       VARCHAR(20),
    iskey           INTEGER DEFAULT 0,
    notusedbyadmin  INTEGER DEFAULT 0,
    isnullable      INTEGER DEFAULT 1,
    isstatrequired  INTEGER DEFAULT 0,
    issystemmanaged INTEGER DEFAULT 0,
    ownertype       VARCHAR(20),
    remarks         VARCHAR(500),
    ordernum        INTEGER,
    computesql      VARCHAR(2000),
    PRIMARY KEY (tablename, fieldname)
);

CREATE TABLE os_tablelink (
    fromtable VARCHAR(30) NOT NULL,
    fromfield VARCHAR(30) NOT NULL,
    totable   VARCHAR(30) NOT NULL,
    tofield   VARCHAR(30) NOT NULL,
    linktype  VARCHAR(20),
    ordernum  INTEGER,
    remarks   VARCHAR(500)
);

CREATE TABLE os_lookup (
    sourcetable     VARCHAR(30) NOT NULL,
    sourcefield     VARCHAR(30) NOT NULL,
    fromtable       VARCHAR(30) NOT NULL,
    fromfield       VARCHAR(30) NOT NULL,
    displayfield    VARCHAR(30),
    parentfieldname VARCHAR(30),
    remarks         VARCHAR(500)
);

CREATE TABLE os_custom_business (
    businesstype VARCHAR(30) NOT NULL PRIMARY KEY,
    caption      VARCHAR(100),
    systype      VARCHAR(20),
    ordernum     INTEGER
);

CREATE TABLE os_custom_table (
    businesstype VARCHAR(30) NOT NULL,
    tablename    VARCHAR(30) NOT NULL,
    ordernum     INTEGER
);

CREATE TABLE os_custom_field (
    businesstype VARCHAR(30) NOT NULL,
    tablename    VARCHAR(30) NOT NULL,
    fieldname    VARCHAR(30) NOT NULL,
    ordernum     INTEGER
);

CREATE INDEX os_custom_field_view ON os_custom_field (businesstype, tablename);
CREATE INDEX os_lookup_source ON os_lookup (sourcetable, sourcefield);
