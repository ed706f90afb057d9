-- The master list: which account sets a workstation may open.
CREATE TABLE IF NOT EXISTS zentak (
    dbname      varchar(63) PRIMARY KEY,   -- a PostgreSQL database name
    fullname    varchar(40) NOT NULL DEFAULT '',
    softflag    varchar(20) NOT NULL DEFAULT 'KELVORA',
    companycode varchar(20) NOT NULL DEFAULT ''
);

-- Workstations read the list at login; the owner role (the administrative commands) keeps it.
GRANT SELECT ON zentak TO kv_workstation;
GRANT SELECT, INSERT, UPDATE, DELETE ON zentak TO kv_owner;
