-- The transfer register of networked installations: one row per person whose
-- organisational relation is being moved between managing units, with the
-- state the two sides have brought it to (FLAG "0" to "9", docs/transfers.md).
--
-- The person key is the primary key, so a person can never be in two
-- transfers at once and a second row for the same person is refused by the
-- server instead of being added silently. Every column is text, as the
-- screens and the transfer out write them; empty text, not NULL, is the
-- usual "not yet".
CREATE TABLE IF NOT EXISTS sys_partymember_transfer (
    partymemberid     VARCHAR(50)  NOT NULL PRIMARY KEY,
    partymembername   VARCHAR(60)  DEFAULT '',
    comeoutorgname    VARCHAR(150) DEFAULT '',
    comeoutorgcaption VARCHAR(200) DEFAULT '',
    receiveorgname    VARCHAR(150) DEFAULT '',
    receiveorgcaption VARCHAR(200) DEFAULT '',
    filename          VARCHAR(200) DEFAULT '',
    usabledate        VARCHAR(10)  DEFAULT '',
    personstatus      VARCHAR(2)   DEFAULT '',
    outdate           VARCHAR(8)   DEFAULT '',
    partytype         VARCHAR(1)   DEFAULT '',
    flag              VARCHAR(1)   NOT NULL DEFAULT '0',
    oldoutdate        VARCHAR(8)   DEFAULT '',
    oldouttype        VARCHAR(8)   DEFAULT '',
    receivedate       VARCHAR(8)   DEFAULT '',
    CHECK (flag IN ('0', '1', '2', '3', '4', '5', '6', '7', '8', '9'))
);

-- The tabs select by managing unit and state.
CREATE INDEX IF NOT EXISTS sys_partymember_transfer_out ON sys_partymember_transfer (comeoutorgname, flag);
CREATE INDEX IF NOT EXISTS sys_partymember_transfer_in ON sys_partymember_transfer (receiveorgname, flag);
