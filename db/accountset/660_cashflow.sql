-- Cash flow: the items of the cash-flow statement (cw_cash, codes 2-2-2-3-3 as typed), how
-- each voucher that moves cash splits over them (cw_cashitem; billid '11111111' holds the
-- opening data of the year the books start in), and the scratch rows the allocation and
-- opening-data dialogs edit (cw_cashitemtmp). The scratch rows belong to the session that
-- prepared them, so two workstations allocating at once never see or change each other's rows.

CREATE TABLE cw_cash (
    cw_cashid   varchar(50) PRIMARY KEY,
    name        varchar(500) NOT NULL,
    dcflag      integer NOT NULL DEFAULT 1 CHECK (dcflag IN (1, -1)),   -- 1 流入, -1 流出
    detailflag  integer NOT NULL DEFAULT 1,                             -- kept: 1 while no item lies below
    flag_modify integer DEFAULT 1,
    flag_active integer DEFAULT 1,
    remark      varchar(500)
);

CREATE TABLE cw_cashitem (
    cw_cashid varchar(50) NOT NULL REFERENCES cw_cash ON UPDATE CASCADE,
    billid    varchar(20) NOT NULL,
    debit     numeric(18,2) NOT NULL DEFAULT 0,   -- inflow
    credit    numeric(18,2) NOT NULL DEFAULT 0,   -- outflow
    PRIMARY KEY (billid, cw_cashid)
);

CREATE TABLE cw_cashitemtmp (
    cw_cashid varchar(50) NOT NULL,
    billid    varchar(20) NOT NULL,
    debit     numeric(18,2) NOT NULL DEFAULT 0,
    credit    numeric(18,2) NOT NULL DEFAULT 0,
    pid       integer NOT NULL DEFAULT pg_backend_pid(),
    PRIMARY KEY (pid, billid, cw_cashid)
);
-- A workstation reaches only its own session's scratch rows, and of them changes only the
-- amounts (990_roles.sql); the functions below make and clear them with the owner's rights, to
-- whom the policy does not apply. Another session's rows are neither seen nor changed, so an
-- allocation stores what its own dialog entered.
ALTER TABLE cw_cashitemtmp ENABLE ROW LEVEL SECURITY;
CREATE POLICY kv_own_session ON cw_cashitemtmp
    USING (pid = pg_catalog.pg_backend_pid()) WITH CHECK (pid = pg_catalog.pg_backend_pid());

-- An item is a detail item while no other item's code starts with its code. Kept by the server
-- after a write the rights let through, so with the owner's rights (an item added needs no
-- edit right for its parent's mark). The items' changes wait for each other and the marks are
-- read after that, so two made at once see each other's children.
CREATE OR REPLACE FUNCTION kv_cash_detailflags() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$
BEGIN
    PERFORM dbo.kv_serial_lock('cw_cash');
    UPDATE dbo.cw_cash c SET detailflag = x.f
      FROM (SELECT a.cw_cashid, CASE WHEN EXISTS (SELECT 1 FROM dbo.cw_cash b WHERE b.cw_cashid LIKE a.cw_cashid || '_%')
                                     THEN 0 ELSE 1 END AS f FROM dbo.cw_cash a) x
     WHERE x.cw_cashid = c.cw_cashid AND c.detailflag <> x.f;
    RETURN NULL;
END $$;
CREATE TRIGGER kv_cash_detailflags AFTER INSERT OR DELETE OR UPDATE OF cw_cashid ON cw_cash
    FOR EACH STATEMENT EXECUTE FUNCTION kv_cash_detailflags();

-- A voucher needs an allocation (cashmustflag 1) while one of its lines uses a cash-flow
-- subject (iteminfo.xjll 1); set when the transaction that wrote it commits, by the server with
-- the owner's rights (a voucher's lines need no edit right of its head for the mark).
ALTER TABLE cw_pingzhengm ADD COLUMN cashmustflag integer NOT NULL DEFAULT 0;
CREATE OR REPLACE FUNCTION kv_voucher_cashmust() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$
DECLARE
    id text := CASE WHEN TG_OP = 'DELETE' THEN old.billid ELSE new.billid END;
    f  integer;
BEGIN
    f := CASE WHEN EXISTS (SELECT 1 FROM dbo.cw_pingzhengd d JOIN dbo.iteminfo i ON i.itembm = d.itembm
                            WHERE d.billid = id AND i.xjll = 1) THEN 1 ELSE 0 END;
    IF EXISTS (SELECT 1 FROM dbo.cw_pingzhengm WHERE billid = id AND cashmustflag <> f) THEN
        PERFORM kv_posting_begin();
        UPDATE dbo.cw_pingzhengm SET cashmustflag = f WHERE billid = id;
        PERFORM kv_posting_end();
    END IF;
    RETURN NULL;
END $$;
CREATE CONSTRAINT TRIGGER kv_voucher_cashmust AFTER INSERT OR UPDATE OR DELETE ON cw_pingzhengd
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION kv_voucher_cashmust();
CREATE CONSTRAINT TRIGGER kv_voucher_cashmust AFTER INSERT ON cw_pingzhengm
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION kv_voucher_cashmust();

-- Fills the session's scratch rows for a voucher (or '11111111', the opening data): its saved
-- amounts, and a zero row for every other detail item; allocations to items that stopped being
-- detail items go first. Scratch rows of ended sessions are cleared on the way. The right of
-- 现金流量初始数据 for the opening data, of 现金流量金额分配 for a voucher.
CREATE OR REPLACE FUNCTION cw_cashflow_prepare(p_billid text) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    PERFORM dbo.kv_require_right(CASE WHEN p_billid = '11111111' THEN 'opening' ELSE 'allocate' END, 'cashflow');
    DELETE FROM dbo.cw_cashitemtmp t WHERE t.pid = pg_backend_pid()
        OR NOT EXISTS (SELECT 1 FROM pg_stat_activity a WHERE a.pid = t.pid);
    DELETE FROM dbo.cw_cashitem WHERE billid = p_billid
       AND cw_cashid NOT IN (SELECT cw_cashid FROM dbo.cw_cash WHERE detailflag = 1);
    INSERT INTO dbo.cw_cashitemtmp (cw_cashid, billid, debit, credit)
    SELECT cw_cashid, billid, debit, credit FROM dbo.cw_cashitem WHERE billid = p_billid;
    INSERT INTO dbo.cw_cashitemtmp (cw_cashid, billid, debit, credit)
    SELECT cw_cashid, p_billid, 0, 0 FROM dbo.cw_cash
     WHERE detailflag = 1 AND cw_cashid NOT IN (SELECT cw_cashid FROM dbo.cw_cashitem WHERE billid = p_billid);
END $$;

-- The difference of the voucher's cash-flow subjects, debit less credit: what its allocation
-- must come to (inflow less outflow).
CREATE OR REPLACE FUNCTION cw_cashflow_difference(p_billid text) RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT coalesce(sum(d.debit), 0) - coalesce(sum(d.credit), 0)
      FROM dbo.cw_pingzhengd d WHERE d.billid = p_billid AND d.itembm IN (SELECT itembm FROM dbo.iteminfo WHERE xjll = 1)
$$;

-- 现金流量金额分配: stores the session's scratch rows as the voucher's allocation when the
-- inflows less the outflows come to the difference of its cash-flow subjects; flagreturn 0
-- and the reason otherwise. The voucher is marked allocated (cashflag) while rows remain.
CREATE OR REPLACE FUNCTION cw_xianjinllfp(p_billid text)
RETURNS TABLE (returnstring varchar, flagreturn integer) LANGUAGE plpgsql AS $$
DECLARE
    want numeric;
    got  numeric;
BEGIN
    flagreturn := 0;
    returnstring := dbo.kv_right_refusal('allocate', 'cashflow');
    IF returnstring IS NOT NULL THEN
        PERFORM dbo.kv_require_login();
        RETURN NEXT;
        RETURN;
    END IF;
    PERFORM 1 FROM dbo.cw_pingzhengm WHERE billid = p_billid FOR UPDATE;
    IF NOT FOUND THEN
        returnstring := '凭证不存在，不能分配现金流量';
        RETURN NEXT;
        RETURN;
    END IF;
    IF EXISTS (SELECT 1 FROM dbo.cw_cashitemtmp t WHERE t.pid = pg_backend_pid() AND t.billid = p_billid
                  AND (t.debit < 0 OR t.credit < 0)) THEN
        returnstring := '流入、流出金额不能为负数';
        RETURN NEXT;
        RETURN;
    END IF;
    want := cw_cashflow_difference(p_billid);
    got := (SELECT coalesce(sum(debit - credit), 0) FROM dbo.cw_cashitemtmp t WHERE t.pid = pg_backend_pid() AND t.billid = p_billid);
    IF want <> got THEN
        returnstring := format('分配的流入减流出（%s）与凭证中现金流量科目借贷差额（%s）不等，请重新分配', got, want);
        RETURN NEXT;
        RETURN;
    END IF;
    DELETE FROM dbo.cw_cashitem WHERE billid = p_billid;
    INSERT INTO dbo.cw_cashitem (cw_cashid, billid, debit, credit)
    SELECT t.cw_cashid, t.billid, t.debit, t.credit FROM dbo.cw_cashitemtmp t JOIN dbo.cw_cash c ON c.cw_cashid = t.cw_cashid
     WHERE t.pid = pg_backend_pid() AND t.billid = p_billid AND c.detailflag = 1 AND (t.debit <> 0 OR t.credit <> 0)
     ORDER BY t.cw_cashid;
    PERFORM kv_posting_begin();
    UPDATE dbo.cw_pingzhengm SET cashflag = CASE WHEN EXISTS (SELECT 1 FROM dbo.cw_cashitem WHERE billid = p_billid) THEN 1 ELSE 0 END
     WHERE billid = p_billid;
    PERFORM kv_posting_end();
    flagreturn := 1;
    returnstring := '';
    RETURN NEXT;
END $$;

-- 现金流量初始数据: the session's opening scratch rows with an amount become the opening data.
CREATE OR REPLACE FUNCTION cw_cashflow_opening_save() RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    PERFORM dbo.kv_require_right('opening', 'cashflow');
    IF EXISTS (SELECT 1 FROM dbo.cw_cashitemtmp WHERE pid = pg_backend_pid() AND billid = '11111111'
                  AND (debit < 0 OR credit < 0)) THEN
        RAISE EXCEPTION '流入、流出金额不能为负数' USING ERRCODE = 'P0001';
    END IF;
    -- a save begun meanwhile is waited for and then replaced as a whole
    PERFORM dbo.kv_serial_lock('cashflow opening');
    DELETE FROM dbo.cw_cashitem WHERE billid = '11111111';
    INSERT INTO dbo.cw_cashitem (cw_cashid, billid, debit, credit)
    SELECT cw_cashid, billid, debit, credit FROM dbo.cw_cashitemtmp
     WHERE pid = pg_backend_pid() AND billid = '11111111' AND (debit <> 0 OR credit <> 0)
     ORDER BY cw_cashid;
END $$;

-- The items of the cash-flow statement that the standards share.
INSERT INTO dbo.cw_cash (cw_cashid, name, dcflag) VALUES
    ('01', '经营活动产生的现金流量', 1),
    ('0101', '销售商品、提供劳务收到的现金', 1),
    ('0102', '收到的税费返还', 1),
    ('0103', '收到其他与经营活动有关的现金', 1),
    ('0104', '购买商品、接受劳务支付的现金', -1),
    ('0105', '支付给职工以及为职工支付的现金', -1),
    ('0106', '支付的各项税费', -1),
    ('0107', '支付其他与经营活动有关的现金', -1),
    ('02', '投资活动产生的现金流量', 1),
    ('0201', '收回投资收到的现金', 1),
    ('0202', '取得投资收益收到的现金', 1),
    ('0203', '处置固定资产、无形资产和其他长期资产收回的现金净额', 1),
    ('0204', '收到其他与投资活动有关的现金', 1),
    ('0205', '购建固定资产、无形资产和其他长期资产支付的现金', -1),
    ('0206', '投资支付的现金', -1),
    ('0207', '支付其他与投资活动有关的现金', -1),
    ('03', '筹资活动产生的现金流量', 1),
    ('0301', '吸收投资收到的现金', 1),
    ('0302', '取得借款收到的现金', 1),
    ('0303', '收到其他与筹资活动有关的现金', 1),
    ('0304', '偿还债务支付的现金', -1),
    ('0305', '分配股利、利润或偿付利息支付的现金', -1),
    ('0306', '支付其他与筹资活动有关的现金', -1);
