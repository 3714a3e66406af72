-- The database versions applied by update packages: one row per version,
-- compared as text (a sortable form such as "yyyymmdd").
CREATE TABLE IF NOT EXISTS versioninfo (
    modifydate VARCHAR(40)  NOT NULL PRIMARY KEY,
    modifier   VARCHAR(100) DEFAULT '',
    remarks    VARCHAR(200) DEFAULT ''
);
