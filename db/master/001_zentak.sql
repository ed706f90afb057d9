-- The master list: which account sets a workstation may open.
CREATE TABLE IF NOT EXISTS zentak (
    dbname      varchar(30) PRIMARY KEY,
    fullname    varchar(40) NOT NULL DEFAULT '',
    softflag    varchar(20) NOT NULL DEFAULT 'KELVORA',
    companycode varchar(20) NOT NULL DEFAULT ''
);
