-- Goods, cold-storage tariffs and fee items.

-- Storage tariffs ("货品类别与定价"): every goods item points to one; the storage bills copy the
-- tariff onto their lines.
CREATE TABLE goodstypedj (
    goodstypedjid    varchar(50) PRIMARY KEY,
    code             varchar(50) NOT NULL DEFAULT '',
    name             varchar(50) NOT NULL DEFAULT '',
    remark           varchar(100),
    flag_modify      integer NOT NULL DEFAULT 0,
    flag_active      integer NOT NULL DEFAULT 0,
    jijiashuliang    varchar(20) DEFAULT '按重量',
    zhongliangdanwei varchar(10) DEFAULT '公斤',
    tijidanwei       varchar(50) DEFAULT '立方米',
    unitprice        numeric(18,6),
    chaoqiprice      numeric(18,6),
    jifeisuanfa      integer,
    ndays            integer,
    gudingdays       integer,
    mianshoudays     integer
);

-- Fee items ("杂费资料与定价"): one-off charges of the storage bills' fee lines.
CREATE TABLE zafeidj (
    zafeidjid        varchar(50) PRIMARY KEY,
    code             varchar(50) NOT NULL DEFAULT '',
    name             varchar(50) NOT NULL DEFAULT '',
    unit             varchar(20),
    unitprice        numeric(18,6),
    remark           varchar(100),
    flag_modify      integer NOT NULL DEFAULT 0,
    flag_active      integer NOT NULL DEFAULT 0,
    jijiashuliang    varchar(20) DEFAULT '按重量',
    zhongliangdanwei varchar(10),
    tijidanwei       varchar(50) DEFAULT '立方米',
    chaoqiprice      numeric(18,6),
    jifeisuanfa      integer,
    ndays            integer,
    gudingdays       integer,
    mianshoudays     integer
);

CREATE TABLE goods (
    goodsid           varchar(25) PRIMARY KEY,
    code              varchar(50) NOT NULL DEFAULT '',
    gcmid             varchar(20),
    inf_costingtypeid integer NOT NULL DEFAULT 1,
    typeflag          integer,
    lcode             varchar(50),
    name              varchar(100) NOT NULL DEFAULT '',
    specname          varchar(100),
    modelname         varchar(50),
    shortname         varchar(50),
    kind              varchar(20),
    unit              varchar(20),
    makearea          varchar(50),
    topqty            numeric(18,3),
    downqty           numeric(18,3),
    aprice            numeric(18,6),
    highprice         numeric(18,6),
    lowprice          numeric(18,6),
    cancmb            integer,
    closed            integer,
    status            integer,
    upflag            integer,
    factory           varchar(100),
    approvalno        varchar(50),
    vendorid          varchar(20),
    leadtime          integer,
    minpurcaseqty     numeric(18,3),
    maxpurcaseqty     numeric(18,3),
    isseralno         integer,
    memo              varchar(200),
    storeid           varchar(20),
    validday          integer,
    orderaddqty       numeric(18,3),
    goodsimage        bytea,
    pycode            varchar(50),
    wbcode            varchar(50),
    huojianame        varchar(50),
    minorderqty       numeric(18,3),
    minprice          numeric(18,6),
    impostcode        varchar(50),
    onecarqty         numeric(18,3),
    material          varchar(50),
    relationid        varchar(20),
    stopsale          integer,
    specialoffer      integer,
    minsaleprice      numeric(18,6),
    mustsupply        integer,
    importflag        integer,
    packingqty        numeric(18,3),
    rate              numeric(18,6),
    dpprice           numeric(18,6),
    dsprice           numeric(18,6),
    dmaxpprice        numeric(18,6),
    dminsprice        numeric(18,6),
    dnewprice         numeric(18,6),
    mqtynewprice      numeric(18,6),
    ddjdate           date,
    mqtydjdate        date,
    mqtypprice        numeric(18,6),
    mqtysprice        numeric(18,6),
    mqtymaxpprice     numeric(18,6),
    mqtyminsprice     numeric(18,6),
    username1         varchar(100),
    username2         varchar(100),
    changdu           numeric(18,3),
    maxrate           numeric(18,6),
    minrate           numeric(18,6),
    changcaiflag      integer,
    qiechangdu        numeric(18,3),
    qiekuandu         numeric(18,3),
    qiespecname       varchar(100),
    dspricetax        numeric(18,6),
    dminspricetax     numeric(18,6),
    rate1             numeric(18,6),
    rate2             numeric(18,6),
    unit1             varchar(20),
    unit2             varchar(20),
    changdumi         numeric(18,3),
    mizhong           numeric(18,6),
    goodstypedjid     varchar(50),
    xianeqty          numeric(18,3),
    danzhong          numeric(18,4)
);
CREATE INDEX goods_code ON goods (code);
CREATE INDEX goods_tariff ON goods (goodstypedjid);

-- Each goods item with the tariff of its storage category.
CREATE VIEW viewgoods_goodstypedj AS
SELECT g.goodsid, g.code, g.name, g.specname, g.unit, g.danzhong, g.goodstypedjid,
       t.code AS goodstypedjcode, t.name AS goodstypedjname,
       t.jijiashuliang, t.zhongliangdanwei, t.tijidanwei, t.unitprice, t.chaoqiprice,
       t.jifeisuanfa, t.ndays, t.gudingdays, t.mianshoudays
  FROM dbo.goods g
  JOIN dbo.goodstypedj t ON t.goodstypedjid = g.goodstypedjid;

-- Vendors recorded for a goods item (the goods vendor picker lists them).
CREATE TABLE goodsinitvendor (
    goodsid  varchar(25) NOT NULL,
    vendorid varchar(20) NOT NULL
);
CREATE INDEX goodsinitvendor_goods ON goodsinitvendor (goodsid);
