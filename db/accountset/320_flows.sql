-- What posting writes: the stock flow with its batches, the stock balances per period, and the
-- money flows of clients, vendors, cash and bank accounts and carriers.

-- Stock periods that have been closed (the open period is accoptions YYYYMM).
CREATE TABLE stockperiod (
    yyyymm    char(6) PRIMARY KEY,
    closed    boolean NOT NULL DEFAULT true,
    closedate timestamp NOT NULL DEFAULT now()
);

-- The stock flow. An inbound row (inoutflag 1) is a batch: goods of one client on one slot
-- (or in one store), with the pieces and weight still left (eqty, equantity), the storage
-- tariff copied from its bill line and the date through which storage has been charged
-- (goodsenddate). An outbound row (inoutflag -1) takes pieces and weight from the batch named
-- in batchrefid. INQTY/OUTQTY/EQTY count pieces; INQUANTITY/OUTQUANTITY/EQUANTITY weigh.
CREATE TABLE detailbillflow (
    id                bigserial PRIMARY KEY,
    goodsid           varchar(25) NOT NULL,
    inf_costingtypeid integer,
    yyyymm            char(6) NOT NULL,       -- stock period of the posting
    yyyymmbill        char(6),                -- the bill's own period
    billdate          date,
    storeid           varchar(20),            -- the store
    huojiaid          varchar(20),
    storeidhuojiaid   varchar(40),            -- the slot; the store's key alone for stock kept by store
    billtype          integer,
    billid            varchar(20) NOT NULL,
    billcode          varchar(40),
    billtable         varchar(40) NOT NULL,
    itemno            varchar(20),
    bqty              numeric(18,3),
    bprice            numeric(18,6),
    bamount           numeric(18,2),
    inqty             numeric(18,3) NOT NULL DEFAULT 0,
    inquantity        numeric(18,3) NOT NULL DEFAULT 0,
    inprice           numeric(18,6),
    inamount          numeric(18,2) NOT NULL DEFAULT 0,
    outqty            numeric(18,3) NOT NULL DEFAULT 0,
    outquantity       numeric(18,3) NOT NULL DEFAULT 0,
    outprice          numeric(18,6),
    outamount         numeric(18,2) NOT NULL DEFAULT 0,
    eqty              numeric(18,3) NOT NULL DEFAULT 0,
    equantity         numeric(18,3) NOT NULL DEFAULT 0,
    eprice            numeric(18,6),
    eamount           numeric(18,2),
    caculateflag      integer NOT NULL DEFAULT 0,
    inoutflag         integer NOT NULL,
    difamount         numeric(18,2),
    batchcode         varchar(50),
    validdate         date,
    productdate       date,
    batchrefid        varchar(50),            -- the batch: its own id on an inbound row
    srcflowid         bigint,                 -- a transfer's inbound row: the outbound row it came from
    refqty            numeric(18,3),
    refcount          integer,
    unitprice         numeric(18,6),          -- storage price of the tariff
    batcheamount      numeric(18,2),
    danzhong          numeric(18,4),
    zongzhong         numeric(18,3),
    dantiji           numeric(18,4),
    zongtiji          numeric(18,4),
    banshu            numeric(18,3),
    ebanshu           numeric(18,3),          -- pallets left
    goodsdate         timestamp,              -- the day the goods entered storage
    clientid          varchar(20),
    goodsenddate      date,                   -- storage charged through this day
    jifeifrom         date,                   -- the batch's own charging starts here
    jifeiamt          numeric(18,2) NOT NULL DEFAULT 0,  -- storage charged so far
    nofee             integer NOT NULL DEFAULT 0,        -- 1: no storage fee (package storage, 不计冷藏费)
    feedone           boolean NOT NULL DEFAULT false,    -- emptied and charged to its last day
    feeraw            numeric DEFAULT 0,  -- storage due through goodsenddate, unrounded; NULL: count again from the start
    zhongliangdanwei  varchar(10),
    tijidanwei        varchar(50),
    jifeisuanfa       integer,
    jijiashuliang     varchar(20),
    chaoqiprice       numeric(18,6),
    ndays             integer,
    mianshoudays      integer,
    gudingdays        integer,
    feeqty            numeric,                -- pieces (or pallets) charged on goodsenddate
    feenext           date                    -- the day the charge next changes; NULL: count again
) WITH (fillfactor = 70);   -- room on each page for the fee run's daily write of its batches (see README)
CREATE INDEX detailbillflow_bill ON detailbillflow (billid, billtable);
CREATE INDEX detailbillflow_batch ON detailbillflow (batchrefid) WHERE inoutflag = -1;
CREATE INDEX detailbillflow_period ON detailbillflow (yyyymm, storeid, goodsid, clientid, id);
CREATE INDEX detailbillflow_stock ON detailbillflow (storeidhuojiaid, clientid, goodsid) WHERE inoutflag = 1 AND eqty > 0;
CREATE INDEX detailbillflow_moved ON detailbillflow (srcflowid) WHERE srcflowid IS NOT NULL;
CREATE INDEX detailbillflow_goodsstock ON detailbillflow (goodsid, storeid, clientid) WHERE inoutflag = 1 AND eqty > 0;
-- what the stock report sums: every batch with pieces or weight left
CREATE INDEX detailbillflow_inhand ON detailbillflow (storeid, goodsid) INCLUDE (eqty, equantity)
    WHERE inoutflag = 1 AND (eqty <> 0 OR equantity <> 0);

-- The day the last fee run charged through. A batch the run leaves alone because its charge
-- does not change (between the starts of its week, month or cycle) is charged through that day
-- all the same; kv_charged_through is the day the windows show as 冷藏收费截止日期.
CREATE TABLE kv_feerun_through (
    one     boolean PRIMARY KEY DEFAULT true CHECK (one),
    through date NOT NULL
);
CREATE OR REPLACE FUNCTION kv_charged_through(d detailbillflow) RETURNS date LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN d.inoutflag = 1 AND d.nofee = 0 AND NOT d.feedone AND d.feenext IS NOT NULL AND d.feeraw IS NOT NULL
                THEN greatest(d.goodsenddate, (SELECT t.through FROM dbo.kv_feerun_through t))
                ELSE d.goodsenddate END
$$;

-- Stock balance per period, store, goods and owner: opening (b), receipts (in), issues (out)
-- and closing (e). M columns count pieces, the others weigh; amounts are cost. Rows of closed
-- periods are kept as closed; the open period's rows are maintained by posting.
CREATE TABLE storebalance (
    yyyymm    char(6) NOT NULL,
    storeid   varchar(20) NOT NULL,
    goodsid   varchar(25) NOT NULL,
    clientid  varchar(20) NOT NULL,
    mbqty     numeric(18,3) NOT NULL DEFAULT 0,
    bqty      numeric(18,3) NOT NULL DEFAULT 0,
    bamount   numeric(18,2) NOT NULL DEFAULT 0,
    minqty    numeric(18,3) NOT NULL DEFAULT 0,
    inqty     numeric(18,3) NOT NULL DEFAULT 0,
    inamount  numeric(18,2) NOT NULL DEFAULT 0,
    moutqty   numeric(18,3) NOT NULL DEFAULT 0,
    outqty    numeric(18,3) NOT NULL DEFAULT 0,
    outamount numeric(18,2) NOT NULL DEFAULT 0,
    meqty     numeric(18,3) NOT NULL DEFAULT 0,
    eqty      numeric(18,3) NOT NULL DEFAULT 0,
    eamount   numeric(18,2) NOT NULL DEFAULT 0,
    PRIMARY KEY (yyyymm, storeid, goodsid, clientid)
);
CREATE INDEX storebalance_goods ON storebalance (goodsid, storeid);

-- Money flows. INAMOUNT raises what the party owes (client) or is owed (vendor, carrier), or
-- what the account holds (bank); OUTAMOUNT settles or pays it out. One row per bill and party.
CREATE SEQUENCE kv_moneyflow_id;
CREATE TABLE kv_moneyflow (
    id        bigint PRIMARY KEY DEFAULT nextval('kv_moneyflow_id'),
    yyyymm    char(6) NOT NULL,
    billdate  date,
    billtype  integer,
    billid    varchar(20) NOT NULL,
    billcode  varchar(60),
    billtable varchar(40) NOT NULL,
    inamount  numeric(18,2) NOT NULL DEFAULT 0,
    outamount numeric(18,2) NOT NULL DEFAULT 0,
    memo      varchar(200)
);

CREATE TABLE clientbillflow (
    LIKE kv_moneyflow INCLUDING ALL,
    clientid    varchar(20) NOT NULL,
    clientflag  integer NOT NULL DEFAULT 1,
    -- rows of the fee run: the batch charged, its stock when charged, the days charged
    batchid     bigint,
    goodsid     varchar(25),
    eqty        numeric(18,3),
    ebanshu     numeric(18,3),
    ezongzhong  numeric(18,3),
    ezongtiji   numeric(18,4),
    feefrom     date,
    feeto       date,
    runid       bigint
);
-- carries the amounts, so a client's balance (the alarm, a ledger's opening) is read from the index alone
CREATE INDEX clientbillflow_party ON clientbillflow (clientid, billdate) INCLUDE (clientflag, inamount, outamount);
CREATE INDEX clientbillflow_bill ON clientbillflow (billid, billtable);
CREATE INDEX clientbillflow_batch ON clientbillflow (batchid) WHERE batchid IS NOT NULL;

CREATE TABLE vendorbillflow (LIKE kv_moneyflow INCLUDING ALL, vendorid varchar(20) NOT NULL,
                             vendorflag integer NOT NULL DEFAULT 1);
CREATE INDEX vendorbillflow_party ON vendorbillflow (vendorid, billdate);
CREATE INDEX vendorbillflow_bill ON vendorbillflow (billid, billtable);

CREATE TABLE bankbillflow (LIKE kv_moneyflow INCLUDING ALL, bankid varchar(20) NOT NULL);
CREATE INDEX bankbillflow_party ON bankbillflow (bankid, billdate);
CREATE INDEX bankbillflow_bill ON bankbillflow (billid, billtable);

CREATE TABLE yunshudwbillflow (LIKE kv_moneyflow INCLUDING ALL, yunshudwid varchar(20) NOT NULL);
CREATE INDEX yunshudwbillflow_party ON yunshudwbillflow (yunshudwid, billdate);
CREATE INDEX yunshudwbillflow_bill ON yunshudwbillflow (billid, billtable);

-- Changes a posting made to other rows (what a receipt settled on its source bills, what an
-- inbound bill executed of an order …), undone by un-posting in reverse.
CREATE TABLE kv_postdelta (
    id        bigserial PRIMARY KEY,
    billtable varchar(40) NOT NULL,
    billid    varchar(20) NOT NULL,
    target    varchar(40) NOT NULL,
    keycol    varchar(40) NOT NULL,
    keyval    varchar(50) NOT NULL,
    col       varchar(40) NOT NULL,
    delta     numeric NOT NULL
);
CREATE INDEX kv_postdelta_bill ON kv_postdelta (billid, billtable);

CREATE SEQUENCE kv_postseq;

-- The open stock period. (PL/pgSQL keeps its plan; a SQL function would plan it at every call.)
CREATE OR REPLACE FUNCTION kv_period() RETURNS char(6) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RETURN (SELECT optionvalue::char(6) FROM dbo.accoptions WHERE optionname = 'YYYYMM');
END $$;

CREATE OR REPLACE FUNCTION kv_next_period(p char(6)) RETURNS char(6) LANGUAGE sql IMMUTABLE AS $$
    SELECT to_char(to_date(p, 'YYYYMM') + interval '1 month', 'YYYYMM')::char(6)
$$;
CREATE OR REPLACE FUNCTION kv_prev_period(p char(6)) RETURNS char(6) LANGUAGE sql IMMUTABLE AS $$
    SELECT to_char(to_date(p, 'YYYYMM') - interval '1 month', 'YYYYMM')::char(6)
$$;

-- Money rounding of the client: cents truncated, raised by one from a fraction of 0.49 on;
-- a negative amount is only truncated toward zero.
CREATE OR REPLACE FUNCTION kv_money(x numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN x IS NULL THEN 0
                WHEN x >= 0 THEN (trunc(x * 100) + CASE WHEN x * 100 - trunc(x * 100) >= 0.49 THEN 1 ELSE 0 END) / 100
                ELSE trunc(x * 100) / 100 END
$$;

-- A refusal with a text for the user: posting and the period runs turn it into their answer.
CREATE OR REPLACE FUNCTION kv_refuse(msg text) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION '%', msg USING ERRCODE = 'KV001';
END $$;

-- A shelf slot that still holds stock cannot be removed (nor its store or shelf).
CREATE OR REPLACE FUNCTION storehuojia_keep_stock() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM dbo.detailbillflow
                WHERE inoutflag = 1 AND eqty > 0 AND storeidhuojiaid = old.storeidhuojiaid) THEN
        RAISE EXCEPTION '货架号%上还有库存，不能删除', old.storeidhuojiaid USING ERRCODE = 'P0001';
    END IF;
    RETURN old;
END $$;
CREATE TRIGGER storehuojia_keep_stock BEFORE DELETE ON storehuojia
    FOR EACH ROW EXECUTE FUNCTION storehuojia_keep_stock();
