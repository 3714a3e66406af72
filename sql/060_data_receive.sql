-- The receive log: one row per package received. Network arrivals come with
-- their file name, status and kind (FLAG '0'); a receive run from the
-- program adds only its number and date ("yyyy.mm.dd").
CREATE TABLE IF NOT EXISTS sys_datareceive_info (
    id            INTEGER      NOT NULL PRIMARY KEY,
    receivedate   VARCHAR(10)  DEFAULT '',
    fullname      VARCHAR(200) DEFAULT '',
    packagestatus VARCHAR(10)  DEFAULT '',
    datatype      VARCHAR(20)  DEFAULT '',
    flag          VARCHAR(1)   DEFAULT ''
);
