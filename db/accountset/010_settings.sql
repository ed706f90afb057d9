-- Account-set settings: the one ACCINFO row (GUID '0001'), the named options, company data.
CREATE TABLE accinfo (
    guid              varchar(4) PRIMARY KEY,
    status            integer NOT NULL DEFAULT 0,
    cw_status         integer,
    jisuanaprice      boolean NOT NULL DEFAULT false,
    storehsfs         integer NOT NULL DEFAULT 0,
    version           varchar(20),
    cg_taxrate        numeric(9,4) NOT NULL DEFAULT 13,
    xs_taxrate        numeric(9,4) NOT NULL DEFAULT 13,
    xspricen          numeric(18,4) NOT NULL DEFAULT 0,
    danweiname        varchar(100),
    addressphone      varchar(200),
    bank              varchar(200),
    startdate         date,
    danjuunitqty_xs   integer NOT NULL DEFAULT 2,
    danjuquantity_xs  integer NOT NULL DEFAULT 3,
    kucunbjtype       varchar(10) NOT NULL DEFAULT '数量',
    printcount        integer NOT NULL DEFAULT 1,
    yyyymmfs          integer NOT NULL DEFAULT 1,
    yyyymmfsdate      integer NOT NULL DEFAULT 31,
    negcloseoff       boolean NOT NULL DEFAULT false,
    step0 integer, step1 integer, step2 integer, step3 integer, step4 integer,
    step5 integer, step6 integer, step7 integer, step8 integer, step9 integer,
    cw_startdate      date,
    cw_startyyyymm    char(6),
    cw_jxc_jiehe_flag integer NOT NULL DEFAULT 0,
    cw_kuaijizhidu    varchar(10) NOT NULL DEFAULT '2013',
    cw_credtype       integer NOT NULL DEFAULT 1,
    benianlrkemu      varchar(20)
);

CREATE TABLE accoptions (
    optionname  varchar(50) PRIMARY KEY,
    optionvalue varchar(100),
    memo        text
);

-- Company data (the tax and bank lines of printed documents).
CREATE TABLE danwei (
    单位编码       varchar(4) PRIMARY KEY,
    单位名称       varchar(100),
    税务登记号     varchar(50),
    开户银行及帐号 varchar(200)
);

-- Bill kinds: type code, name and the two-letter number prefix.
CREATE TABLE billname (
    billtypeid integer PRIMARY KEY,
    name       varchar(40) NOT NULL,
    billflag   varchar(4)  NOT NULL DEFAULT ''
);

-- Scratch rows for pickers in filter dialogs: a row is inserted on the client,
-- written by a picker, read and cancelled; nothing is ever stored.
CREATE TABLE system (
    id         bigserial PRIMARY KEY,
    vendorid   varchar(20),
    clientid   varchar(20),
    storeid    varchar(20),
    goodsid    varchar(20),
    empid      varchar(20),
    bumenid    varchar(20),
    lcode      varchar(40),
    credtypeid varchar(20),
    credcode   varchar(20),
    credno     integer
);

INSERT INTO dbo.accinfo (guid, status, cw_status, danweiname, version, startdate,
                     step0, step1, step2, step3)
VALUES ('0001', 0, 0, '', '1.9', current_date, 4, 2, 2, 2);

INSERT INTO dbo.danwei (单位编码, 单位名称) VALUES ('0001', '');

INSERT INTO dbo.accoptions (optionname, optionvalue, memo) VALUES
    ('YYYYMM',        to_char(current_date, 'YYYYMM'), '进销存当前期间'),
    ('CW_YYYYMM',     to_char(current_date, 'YYYYMM'), '财务当前期间'),
    ('BILLNOFLAG',    '1', '单据编号方式：1 年月，其他 年月日'),
    ('ZhongLiangXZ',  '0', '出库单重量超理论重量限值报警'),
    ('XSPriceXZ',     '0', '出库单价格低于最低销售价报警'),
    ('FuKuCunOUTQty', '0', '出库单记账，库存不足按数量提示'),
    ('MainPicture',   '',  NULL);
