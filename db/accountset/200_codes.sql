-- Small code tables of the master data. Keys are written by the client (GETKEYVALUE00 or
-- GETKEYVALUE); CODE starts as the key and may be typed over.

CREATE TABLE emptype (
    emptypeid   varchar(20) PRIMARY KEY,
    code        varchar(20) NOT NULL DEFAULT '',
    name        varchar(50) NOT NULL DEFAULT '',
    remark      varchar(100),
    flag_modify integer NOT NULL DEFAULT 0,
    flag_active integer NOT NULL DEFAULT 0
);

CREATE TABLE bumen (
    bumenid     varchar(20) PRIMARY KEY,
    code        varchar(20) NOT NULL DEFAULT '',
    bumenname   varchar(50) NOT NULL DEFAULT '',
    remark      varchar(100),
    flag_modify integer NOT NULL DEFAULT 0,
    flag_active integer NOT NULL DEFAULT 0
);

CREATE TABLE unit (
    unitid      varchar(20) PRIMARY KEY,
    code        varchar(20) NOT NULL DEFAULT '',
    unitname    varchar(20) NOT NULL DEFAULT '',
    remark      varchar(100),
    flag_modify integer NOT NULL DEFAULT 0,
    flag_active integer NOT NULL DEFAULT 0
);

CREATE TABLE chukutype (
    chukutypeid varchar(10) PRIMARY KEY,
    code        varchar(20) NOT NULL DEFAULT '',
    name        varchar(50) NOT NULL DEFAULT '',
    remark      varchar(100),
    flag_modify integer NOT NULL DEFAULT 0,
    flag_active integer NOT NULL DEFAULT 0
);

CREATE TABLE rukutype (
    rukutypeid  varchar(10) PRIMARY KEY,
    code        varchar(20) NOT NULL DEFAULT '',
    name        varchar(50) NOT NULL DEFAULT '',
    remark      varchar(100),
    flag_modify integer NOT NULL DEFAULT 0,
    flag_active integer NOT NULL DEFAULT 0
);

-- Carriers (transport units); beginamount is the opening payable.
CREATE TABLE yunshudw (
    yunshudwid   varchar(20) PRIMARY KEY,
    code         varchar(50) NOT NULL DEFAULT '',
    yunshudwname varchar(50) NOT NULL DEFAULT '',
    carno        varchar(20),
    contator     varchar(20),
    phone        varchar(30),
    address      varchar(100),
    beginamount  numeric(18,2) NOT NULL DEFAULT 0,
    remark       varchar(100),
    flag_modify  integer NOT NULL DEFAULT 0,
    flag_active  integer NOT NULL DEFAULT 0
);

-- Cash and bank accounts; remark holds the bank account number.
CREATE TABLE bank (
    bankid      varchar(20) PRIMARY KEY,
    code        varchar(20) NOT NULL DEFAULT '',
    bankname    varchar(50) NOT NULL DEFAULT '',
    remark      varchar(100),
    beginamount numeric(18,2) NOT NULL DEFAULT 0,
    flag_modify integer NOT NULL DEFAULT 0,
    flag_active integer NOT NULL DEFAULT 0
);

CREATE TABLE paytype (
    paytypeid   varchar(20) PRIMARY KEY,
    code        varchar(20) NOT NULL DEFAULT '',
    paytypename varchar(50) NOT NULL DEFAULT '',
    bankid      varchar(20),
    remark      varchar(100),
    flag_modify integer NOT NULL DEFAULT 0,
    flag_active integer NOT NULL DEFAULT 0
);

-- Kinds of receipts (flag 1) and payments (flag 0).
CREATE TABLE sfktype (
    sfktype integer PRIMARY KEY,
    name    varchar(20) NOT NULL,
    flag    integer NOT NULL
);
INSERT INTO dbo.sfktype VALUES
    (1, '应付帐款', 0), (2, '预付帐款', 0), (3, '预付冲应付', 0),
    (4, '应收帐款', 1), (5, '预收帐款', 1), (6, '预收冲应收', 1);

CREATE TABLE invoicetype (
    invoiceflag integer PRIMARY KEY,
    name        varchar(20) NOT NULL
);
INSERT INTO dbo.invoicetype VALUES (1, '收据'), (2, '普通发票'), (3, '增值税发票');

CREATE TABLE inf_costingtype (
    inf_costingtypeid integer PRIMARY KEY,
    name              varchar(30) NOT NULL
);
INSERT INTO dbo.inf_costingtype VALUES (1, '移动加权法'), (2, '个别计价法'), (3, '全月一次加权平均法');

CREATE TABLE lev (
    lev     integer PRIMARY KEY,
    levname varchar(20) NOT NULL
);
INSERT INTO dbo.lev VALUES (1, '一级'), (2, '二级'), (3, '三级');

CREATE TABLE sex (
    lcode varchar(4) PRIMARY KEY,
    name  varchar(2) NOT NULL
);
INSERT INTO dbo.sex VALUES ('01', '男'), ('02', '女');

-- Materials and origins offered on the goods lines of the trade bills.
CREATE TABLE caizhi (
    code       varchar(20) PRIMARY KEY,
    caizhiname varchar(50) NOT NULL DEFAULT ''
);
CREATE TABLE chandi (
    code       varchar(20) PRIMARY KEY,
    chandiname varchar(50) NOT NULL DEFAULT ''
);

CREATE TABLE employ (
    empid       varchar(20) PRIMARY KEY,
    code        varchar(15) NOT NULL DEFAULT '',
    name        varchar(10) NOT NULL DEFAULT '',
    emptypeid   varchar(20),
    birthday    date,
    sex         varchar(2),
    rootaddress varchar(40),
    culture     varchar(12),
    joindate    date,
    idcard      varchar(20),
    employimage bytea,
    duty        varchar(20),
    homephone   varchar(15),
    tel1        varchar(15),
    tel2        varchar(15),
    zip         varchar(8),
    address     varchar(50),
    email       varchar(30),
    remark      varchar(2000)
);
