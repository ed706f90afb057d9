-- The master list: which account sets a workstation may open.
CREATE TABLE IF NOT EXISTS zentak (
    dbname      varchar(63) PRIMARY KEY,   -- a PostgreSQL database name
    fullname    varchar(40) NOT NULL DEFAULT '',
    softflag    varchar(20) NOT NULL DEFAULT 'KELVORA',
    companycode varchar(20) NOT NULL DEFAULT ''
);
