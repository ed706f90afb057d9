-- Clients (the owners of stored goods) and vendors. Client "9999" is the company's own
-- business (自营业务). BEGINAMOUNT is the opening receivable or payable, SURAMT the part of it
-- settled since.

CREATE TABLE client (
    clientid       varchar(20) PRIMARY KEY,
    code           varchar(15) NOT NULL DEFAULT '',
    name           varchar(100) NOT NULL DEFAULT '',
    areaid         varchar(20),
    contator       varchar(20),
    phone          varchar(30),
    mobilephone    varchar(15),
    fax            varchar(15),
    zip            varchar(8),
    address        varchar(100),
    email          varchar(30),
    url            varchar(30),
    bank           varchar(40),
    bankid         varchar(40),
    taxid          varchar(25),
    beginamount    numeric(18,2) NOT NULL DEFAULT 0,
    suramt         numeric(18,2) NOT NULL DEFAULT 0,
    lev            smallint,
    bumenid        varchar(20),
    empid          varchar(20),
    legalrep       varchar(20),
    tel2           varchar(30),
    credit         numeric(18,2),
    memo           varchar(200),
    shiptype       varchar(20),
    shipto         varchar(100),
    hesuanflag     smallint,
    qixiandays     integer,
    -- the latest rented-storage contract, written when such a contract is posted
    hetongdate     date,
    hetongbh       varchar(100),
    hetongbillid   varchar(20),
    zucangtypename varchar(50)
);
CREATE INDEX client_code ON client (code);

CREATE TABLE vendor (
    vendorid    varchar(20) PRIMARY KEY,
    code        varchar(15) NOT NULL DEFAULT '',
    name        varchar(100) NOT NULL DEFAULT '',
    areaid      varchar(20),
    contator    varchar(20),
    phone       varchar(30),
    mobilephone varchar(15),
    fax         varchar(15),
    zip         varchar(8),
    address     varchar(100),
    email       varchar(30),
    url         varchar(30),
    bank        varchar(40),
    bankid      varchar(40),
    taxid       varchar(25),
    beginamount numeric(18,2) NOT NULL DEFAULT 0,
    suramt      numeric(18,2) NOT NULL DEFAULT 0,
    lev         smallint,
    bumenid     varchar(20),
    empid       varchar(20),
    legalrep    varchar(20),
    tel2        varchar(30),
    credit      numeric(18,2),
    memo        varchar(200),
    shiptype    varchar(20),
    shipto      varchar(100),
    hesuanflag  smallint
);
CREATE INDEX vendor_code ON vendor (code);

INSERT INTO dbo.client (clientid, code, name) VALUES ('9999', '9999', '自营业务');

-- Parties a bill may name as its client: the clients themselves (clientflag 1) and the vendors
-- (clientflag 0). Keys of the two tables may coincide, so the flag is part of the identity.
CREATE VIEW viewclient AS
SELECT clientid, code, name, 1 AS clientflag, contator, phone, areaid FROM dbo.client
UNION ALL
SELECT vendorid, code, name, 0, contator, phone, areaid FROM dbo.vendor;

-- The same for vendors: the vendors (vendorflag 1) and the clients (vendorflag 0).
CREATE VIEW viewvendor AS
SELECT vendorid, code, name, 1 AS vendorflag, contator, phone, areaid FROM dbo.vendor
UNION ALL
SELECT clientid, code, name, 0, contator, phone, areaid FROM dbo.client;

CREATE VIEW viewareaclient AS
SELECT c.*, a.name AS areaname FROM dbo.client c LEFT JOIN dbo.area a ON a.lcode = c.areaid;

CREATE VIEW viewareavendor AS
SELECT v.*, a.name AS areaname FROM dbo.vendor v LEFT JOIN dbo.area a ON a.lcode = v.areaid;
