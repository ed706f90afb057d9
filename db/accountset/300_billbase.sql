-- The shape of every bill: a master table (…M) keyed by BILLID, a lines table (…D) and for
-- three-table bills a fee-lines table (…S), joined by BILLID and keyed by ITEMNO. The bill
-- tables are made from the templates below (CREATE TABLE … (LIKE template)); kv_create_bill
-- adds the joins, the guards and the entry in billkind.

-- Columns of every master table.
CREATE TABLE kv_billm (
    billid              varchar(20) PRIMARY KEY,
    code                varchar(40),
    billtype            integer,
    billdate            date,
    yyyymm              char(6),
    makeman             varchar(50),
    postman             varchar(50),
    flagpost            integer NOT NULL DEFAULT 0,
    memo                varchar(200),
    clientid            varchar(20),
    clientflag          integer,
    newclientid         varchar(20),
    vendorid            varchar(20),
    vendorflag          integer,
    empid               varchar(20),
    bumenid             varchar(20),
    storeid             varchar(40),
    goodsid             varchar(25),
    pricetype           integer,
    paytypeid           varchar(20),
    bankid              varchar(20),
    oldbillcode         varchar(50),
    referbillcode       varchar(50),
    carcode             varchar(30),
    invoicecode         varchar(50),
    invoicedate         date,
    invoiceflag         integer,
    status              integer DEFAULT 0,
    sflag               integer DEFAULT 0,
    yaopiaoflag         integer DEFAULT 0,
    sumqty              numeric(18,3),
    sumamt              numeric(18,2),
    discamt             numeric(18,2) DEFAULT 0,  -- settled (receipts, payments)
    fapiaoamt           numeric(18,2) DEFAULT 0,  -- invoiced
    invoiceamt          numeric(18,2),
    hetongbh            varchar(100),
    hetongbillid        varchar(20),
    mianshoudays        integer,
    bujilengcangfeiflag integer,
    -- written by posting: when, in which stock period and in which order the bill was posted
    postdate            timestamp,
    postyyyymm          char(6),
    postseq             bigint
);

-- Freight block of the trade bills on the goods-lines template 2011.
CREATE TABLE kv_billm_freight (
    chachesid     varchar(20),
    chachescarno  varchar(30),
    chacheprice   numeric(18,6),
    chachescarto  varchar(100),
    panyunsid     varchar(20),
    panyunscarno  varchar(30),
    panyunprice   numeric(18,6),
    panyunscarto  varchar(100),
    qitafeiyong   numeric(18,2),
    yunfeizhifufx varchar(20),
    sumquantity   numeric(18,3),
    vendorhksum   numeric(18,2),
    gexiangfysum  numeric(18,2),
    -- the purchase side of a direct shipment: payable, paid, invoiced
    cgsumamt      numeric(18,2),
    cgdiscamt     numeric(18,2) DEFAULT 0,
    cgfapiaoamt   numeric(18,2) DEFAULT 0
);

-- Storage contracts: period, rental kind, monthly price and quantity; jifeiamt is the rent
-- charged so far by the fee run.
CREATE TABLE kv_billm_contract (
    begindate   date,
    enddate     date,
    zucangtype  integer,
    zucangprice numeric(18,6),
    zucangqty   numeric(18,3),
    jifeiamt    numeric(18,2) DEFAULT 0
);

-- Receipts, payments and invoice registers.
CREATE TABLE kv_billm_settle (
    vendor_client_id varchar(20),
    amt              numeric(18,2),
    mianamt          numeric(18,2),
    wfpamt           numeric(18,2),
    sfktype          integer
);

-- Goods lines (also the tariff lines of the contracts and the slot lines of package contracts).
CREATE TABLE kv_billd (
    itemno           varchar(20) PRIMARY KEY,
    billid           varchar(20) NOT NULL,
    goodsid          varchar(25),
    storeid          varchar(40),   -- a store, or on the cold-storage bills a shelf slot
    instoreid        varchar(40),   -- the slot a transfer moves the goods to
    batchrefid       varchar(50),   -- the stock batch an outbound line takes from
    goodsdate        timestamp,
    unitqty          numeric(18,3),
    quantity         numeric(18,3),
    danzhong         numeric(18,4),
    dantiji          numeric(18,4),
    banshu           numeric(18,3),
    pricetype        integer DEFAULT 1,
    unitprice        numeric(18,6),
    price            numeric(18,6),
    disc             numeric(9,4) DEFAULT 100,
    taxrate          numeric(9,4),
    zhongliangdanwei varchar(10),
    tijidanwei       varchar(50),
    jijiashuliang    varchar(20),
    jifeisuanfa      integer,
    chaoqiprice      numeric(18,6),
    ndays            integer,
    mianshoudays     integer,
    gudingdays       integer,
    goodstypedjid    varchar(50),
    jianshu          numeric(18,3),
    lingtou          numeric(18,3),
    zonglen          numeric(18,3),
    chandi           varchar(50),
    caizhi           varchar(50),
    specnamed        varchar(100),
    dxsprice         numeric(18,6),
    mxsprice         numeric(18,6),
    cgunitprice      numeric(18,6),
    yunfeift         numeric(18,2),
    recode           varchar(40),
    reitemno         varchar(20),
    regjrkcode       varchar(40),
    regjrkitemno     varchar(20),
    wcunitqty        numeric(18,3) DEFAULT 0,  -- taken over by later bills
    wcquantity       numeric(18,3) DEFAULT 0,
    zzunitqty        numeric(18,3),                     -- stopped
    zzquantity       numeric(18,3),
    returnqty        numeric(18,3) DEFAULT 0,
    aprice           numeric(18,6),                     -- cost per weight, written by posting
    cbamt            numeric(18,2),                     -- cost amount, written by posting
    memo             varchar(200)
);

-- Fee lines.
CREATE TABLE kv_bills (
    itemno    varchar(20) PRIMARY KEY,
    billid    varchar(20) NOT NULL,
    zafeidjid varchar(50),
    unitprice numeric(18,6),
    unitqty   numeric(18,3),
    memo      varchar(200)
);

-- Money lines of the expense and other-income bills: STOREID holds the category's LCODE,
-- QUANTITY the amount.
CREATE TABLE kv_billd_money (
    itemno   varchar(20) PRIMARY KEY,
    billid   varchar(20) NOT NULL,
    storeid  varchar(40),
    memo     varchar(200),
    quantity numeric(18,2)
);

-- Source-bill lines of receipts, payments and invoice registers.
CREATE TABLE kv_billd_settle (
    itemno        varchar(20) PRIMARY KEY,
    billid        varchar(20) NOT NULL,
    rebillid      varchar(20),
    rebilltype    integer,
    rebillcode    varchar(40),
    rebilldate    date,
    rebillsumamt  numeric(18,2),
    rebilldiscamt numeric(18,2),
    amt           numeric(18,2),
    memo          varchar(200)
);

-- The bill kinds the server knows. Posting and un-posting accept only these master tables.
-- handler: the kind of booking (see 340_posting.sql); closecheck: an unposted bill of the kind
-- keeps the stock month from being closed.
CREATE TABLE billkind (
    mastertable varchar(40) PRIMARY KEY,
    linestable  varchar(40),
    feestable   varchar(40),
    billtype    integer,
    prefix      varchar(4) NOT NULL,
    inoutflag   integer NOT NULL,
    name        varchar(40) NOT NULL,
    handler     varchar(20),
    closecheck  boolean NOT NULL DEFAULT true
);

-- True inside the server's own posting, un-posting and period runs, which may change posted
-- bills; everybody else may not. Those functions say so in the owner's kv_callstate
-- (kv_posting_begin), which no session can write, and the statement must run with the owner's
-- rights, which a workstation gets only inside them. (PL/pgSQL keeps its plan; the guards ask
-- it for every row they see.)
CREATE OR REPLACE FUNCTION kv_in_posting() RETURNS boolean LANGUAGE plpgsql STABLE AS $$
BEGIN
    IF NOT dbo.kv_runs_as_owner() THEN
        RETURN false;
    END IF;
    RETURN EXISTS (SELECT 1 FROM dbo.kv_callstate c
                    WHERE c.pid = pg_catalog.pg_backend_pid() AND c.depth > 0
                      AND c.xid = pg_catalog.pg_current_xact_id_if_assigned());
END $$;

-- Posting, auditing and booking lock a bill's head and then read its lines in statements of
-- their own, so that they see what an edit they waited for committed. Only READ COMMITTED
-- gives each statement a fresh snapshot; in a transaction with one snapshot they would read
-- the lines as they were before the wait.
CREATE OR REPLACE FUNCTION kv_need_read_committed() RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    IF current_setting('transaction_isolation') <> 'read committed' THEN
        RAISE EXCEPTION '记帐、审核与登帐只能在读已提交（read committed）的事务中进行' USING ERRCODE = '25000';
    END IF;
END $$;

-- Guard of the master tables: a posted bill is neither changed nor deleted, and FLAGPOST is
-- written only by posting. Nothing of a posted head changes outside the server's functions:
-- posting writes the poster's name, stop_order the stop mark of an order.
CREATE OR REPLACE FUNCTION kv_bill_guard_master() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    -- (a new head that carries no posting state is the same for everybody)
    IF TG_OP = 'INSERT' AND new.flagpost = 0 AND new.postdate IS NULL AND new.postyyyymm IS NULL
       AND new.postseq IS NULL THEN
        RETURN new;
    END IF;
    IF kv_in_posting() THEN
        RETURN CASE WHEN TG_OP = 'DELETE' THEN old ELSE new END;
    END IF;
    IF TG_OP = 'INSERT' THEN
        new.flagpost := 0;
        new.postdate := NULL;
        new.postyyyymm := NULL;
        new.postseq := NULL;
        RETURN new;
    END IF;
    IF TG_OP = 'DELETE' THEN
        IF old.flagpost = 1 THEN
            RAISE EXCEPTION '此单据已经记帐不能删除！' USING ERRCODE = 'P0001';
        END IF;
        RETURN old;
    END IF;
    IF new.flagpost IS DISTINCT FROM old.flagpost OR new.postseq IS DISTINCT FROM old.postseq
       OR new.postyyyymm IS DISTINCT FROM old.postyyyymm THEN
        RAISE EXCEPTION '记帐标志只能由记帐与取消记帐改变' USING ERRCODE = 'P0001';
    END IF;
    IF old.flagpost = 1 AND to_jsonb(new) <> to_jsonb(old) THEN
        RAISE EXCEPTION '此单据已经记帐不能修改！' USING ERRCODE = 'P0001';
    END IF;
    RETURN new;
END $$;

-- Guard of the lines and fee lines: none is written without its head, and none is added,
-- changed or removed on a posted bill. The head row is read FOR SHARE, and held until the
-- transaction ends: a posting locks the head FOR UPDATE before it reads the lines, so it waits
-- for an edit begun before it and then books the lines as that edit left them, and an edit
-- begun during a posting waits for it and then finds the bill posted. (KEY SHARE would not do:
-- a server function that writes the head with a plain UPDATE takes only NO KEY UPDATE, which
-- passes it.) Every writer saves a bill's head before its lines, so a line inserted, or moved
-- onto a bill id, whose head this statement does not see (none, or one another transaction has
-- not committed) is refused at once: there is nothing to lock, and nothing to decide later.
-- The head table is fixed when the guard is made; nothing a caller passes names it. A line
-- whose head is gone (the head's delete or key change carried on to its lines) leaves it. A line added to a head that is there
-- and not posted passes whoever adds it, so the head is read first and the server's own
-- functions (kv_in_posting) are asked about only where it would refuse; a change or removal
-- asks them first, as they change lines of bills they do not lock. One trigger function per
-- master table, made by kv_guard_lines, so that its look-up of the master row keeps its plan
-- (a statement built at every row would be planned at every row a workstation saves).
CREATE OR REPLACE FUNCTION kv_guard_lines(p_lines text, p_master text) RETURNS void LANGUAGE plpgsql AS $body$
BEGIN
    EXECUTE format($f$
        CREATE OR REPLACE FUNCTION %1$I() RETURNS trigger LANGUAGE plpgsql AS $g$
        DECLARE
            posted integer;
            id     text;
        BEGIN
            IF TG_OP = 'INSERT' THEN
                SELECT m.flagpost INTO posted FROM dbo.%2$I m WHERE m.billid = new.billid FOR SHARE;
                IF NOT FOUND THEN
                    RAISE EXCEPTION '单据%%的明细没有所属的单据，不能保存', new.billid USING ERRCODE = '23503';
                ELSIF posted IS DISTINCT FROM 1 OR kv_in_posting() THEN
                    RETURN new;
                END IF;
                RAISE EXCEPTION '此单据已经记帐不能修改！' USING ERRCODE = 'P0001';
            END IF;
            -- (the server's own functions move no line; one that did would be refused too)
            IF TG_OP = 'UPDATE' AND new.billid IS DISTINCT FROM old.billid
               AND NOT EXISTS (SELECT 1 FROM dbo.%2$I m WHERE m.billid = new.billid) THEN
                RAISE EXCEPTION '单据%%的明细没有所属的单据，不能保存', new.billid USING ERRCODE = '23503';
            END IF;
            IF kv_in_posting() THEN
                RETURN CASE WHEN TG_OP = 'DELETE' THEN old ELSE new END;
            END IF;
            IF TG_OP = 'UPDATE' AND to_jsonb(new) = to_jsonb(old) THEN
                RETURN new;
            END IF;
            FOR id IN SELECT DISTINCT x FROM unnest(CASE TG_OP WHEN 'DELETE' THEN ARRAY[old.billid]
                                                              ELSE ARRAY[old.billid, new.billid] END) x ORDER BY x LOOP
                SELECT m.flagpost INTO posted FROM dbo.%2$I m WHERE m.billid = id FOR SHARE;
                IF NOT FOUND THEN
                    -- the head the line leaves may be gone; the one it joins must be there
                    IF TG_OP = 'UPDATE' AND id = new.billid THEN
                        RAISE EXCEPTION '单据%%的明细没有所属的单据，不能保存', id USING ERRCODE = '23503';
                    END IF;
                ELSIF posted = 1 THEN
                    RAISE EXCEPTION '%%', CASE TG_OP WHEN 'DELETE' THEN '此单据已经记帐不能删除！'
                                                    ELSE '此单据已经记帐不能修改！' END USING ERRCODE = 'P0001';
                END IF;
            END LOOP;
            RETURN CASE WHEN TG_OP = 'DELETE' THEN old ELSE new END;
        END $g$$f$, 'kv_guard_' || p_master, p_master);
    EXECUTE format('CREATE TRIGGER kv_guard BEFORE INSERT OR UPDATE OR DELETE ON %I
                    FOR EACH ROW EXECUTE FUNCTION %I()', p_lines, 'kv_guard_' || p_master);
END $body$;

-- Creates one bill kind: its tables from the templates, the joins (lines and fee lines go with
-- their master, checked at once: a bill's head is written before its lines), the guards, the
-- default BILLTYPE and the entry in billkind.
CREATE OR REPLACE FUNCTION kv_create_bill(p_master text, p_lines text, p_fees text, p_linetemplate text,
                                          p_extra text[], p_billtype integer, p_prefix text,
                                          p_inout integer, p_name text, p_handler text,
                                          p_closecheck boolean DEFAULT true)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    likes text := 'LIKE kv_billm INCLUDING ALL';
    x     text;
    t     text;
BEGIN
    FOREACH x IN ARRAY coalesce(p_extra, ARRAY[]::text[]) LOOP
        likes := likes || format(', LIKE %I INCLUDING ALL', x);
    END LOOP;
    EXECUTE format('CREATE TABLE %I (%s)', p_master, likes);
    EXECUTE format('ALTER TABLE %I ALTER COLUMN billtype SET DEFAULT %s', p_master, coalesce(p_billtype::text, 'NULL'));
    EXECUTE format('CREATE INDEX %I ON %I (code)', p_master || '_code', p_master);
    -- One number, one bill: a second workstation saving the same number draws a fresh one.
    EXECUTE format('CREATE UNIQUE INDEX %I ON %I (code) WHERE code <> ''''', p_master || '_code_unique', p_master);
    EXECUTE format('CREATE INDEX %I ON %I (yyyymm, flagpost)', p_master || '_period', p_master);
    -- the open bills the month closing looks for, and the bills of a posting period in order
    EXECUTE format('CREATE INDEX %I ON %I (yyyymm) WHERE flagpost = 0', p_master || '_open', p_master);
    EXECUTE format('CREATE INDEX %I ON %I (postyyyymm, postseq) WHERE flagpost = 1', p_master || '_posted', p_master);
    EXECUTE format('CREATE TRIGGER kv_guard BEFORE INSERT OR UPDATE OR DELETE ON %I
                    FOR EACH ROW EXECUTE FUNCTION kv_bill_guard_master()', p_master);
    FOREACH t IN ARRAY ARRAY[p_lines, p_fees] LOOP
        CONTINUE WHEN t IS NULL;
        EXECUTE format('CREATE TABLE %I (LIKE %I INCLUDING ALL)', t,
                       CASE WHEN t = p_fees THEN 'kv_bills' ELSE p_linetemplate END);
        EXECUTE format('ALTER TABLE %I ADD FOREIGN KEY (billid) REFERENCES %I (billid)
                        ON DELETE CASCADE ON UPDATE CASCADE', t, p_master);
        EXECUTE format('CREATE INDEX %I ON %I (billid)', t || '_bill', t);
        PERFORM kv_guard_lines(t, p_master);
    END LOOP;
    INSERT INTO dbo.billkind (mastertable, linestable, feestable, billtype, prefix, inoutflag, name, handler, closecheck)
    VALUES (p_master, p_lines, p_fees, p_billtype, p_prefix, p_inout, p_name, p_handler, p_closecheck);
END $$;
