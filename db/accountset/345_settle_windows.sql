-- What the receipt, payment and invoice windows read and write apart from posting: the open and
-- the invoiceable bills of one partner, the check of an allocation when it is saved, the
-- receivables alarm, and issuing an invoice for a posted bill once.

-- The open bills of a partner for a receipt (p_side 1, a client) or a payment (0, a vendor):
-- posted bills with an amount still open, and the partner's opening balance as a row of bill
-- type -3 (receivable) or -2 (payable) keyed by the partner, dated the account set's start date
-- (the day its opening balances stand for). The opening row comes first, then the bills by date
-- and number.
-- The date of the partners' opening balances: the account set's start date.
CREATE OR REPLACE FUNCTION kv_opening_date() RETURNS date LANGUAGE sql STABLE AS $$
    SELECT a.startdate FROM dbo.accinfo a WHERE a.guid = '0001'
$$;

CREATE OR REPLACE FUNCTION load_open_bills(p_side integer, p_partner text)
RETURNS TABLE (billid varchar, billtype integer, sumamt numeric, discamt numeric, code varchar, billdate date)
LANGUAGE sql STABLE AS $$
    SELECT * FROM (
        SELECT c.clientid::varchar, -3, c.beginamount, c.suramt, '期初应收款'::varchar, kv_opening_date()
          FROM dbo.client c
         WHERE p_side = 1 AND c.clientid = p_partner AND coalesce(c.beginamount, 0) - coalesce(c.suramt, 0) <> 0
        UNION ALL
        SELECT v.vendorid::varchar, -2, v.beginamount, v.suramt, '期初应付款'::varchar, kv_opening_date()
          FROM dbo.vendor v
         WHERE p_side = 0 AND v.vendorid = p_partner AND coalesce(v.beginamount, 0) - coalesce(v.suramt, 0) <> 0
        UNION ALL
        SELECT x.billid, x.billtype, x.sumamt, x.discamt, x.code, x.billdate
          FROM dbo.viewxsckm_zfdm x
         WHERE p_side = 1 AND x.clientid = p_partner AND x.flagpost = 1 AND x.sumamt - coalesce(x.discamt, 0) <> 0
        UNION ALL
        SELECT g.billid, g.billtype, g.sumamt, g.discamt, g.code, g.billdate
          FROM dbo.viewcgrkm_zfdm g
         WHERE p_side = 0 AND g.vendorid = p_partner AND g.flagpost = 1 AND g.sumamt - coalesce(g.discamt, 0) <> 0
    ) o (billid, billtype, sumamt, discamt, code, billdate)
    ORDER BY o.billtype >= 0, billdate, code, billid
$$;

-- The bills of a partner an invoice register may take: posted sales outbound bills of a client
-- (p_side 1) or purchase inbound bills of a vendor (0) that want an invoice and are not fully
-- invoiced; FAPIAOAMT is the part invoiced.
CREATE OR REPLACE FUNCTION load_invoiceable_bills(p_side integer, p_partner text)
RETURNS TABLE (billid varchar, billtype integer, sumamt numeric, fapiaoamt numeric, code varchar, billdate date)
LANGUAGE sql STABLE AS $$
    SELECT * FROM (
        SELECT s.billid, s.billtype, s.sumamt, s.fapiaoamt, s.code, s.billdate
          FROM dbo.storexsckm s
         WHERE p_side = 1 AND coalesce(nullif(s.newclientid, ''), s.clientid) = p_partner
           AND s.flagpost = 1 AND s.yaopiaoflag = 1 AND s.sumamt - coalesce(s.fapiaoamt, 0) <> 0
        UNION ALL
        SELECT p.billid, p.billtype, p.sumamt, p.fapiaoamt, p.code, p.billdate
          FROM dbo.storecgrkm p
         WHERE p_side = 0 AND p.vendorid = p_partner
           AND p.flagpost = 1 AND p.yaopiaoflag = 1 AND p.sumamt - coalesce(p.fapiaoamt, 0) <> 0
    ) o (billid, billtype, sumamt, fapiaoamt, code, billdate)
    ORDER BY billdate, code, billid
$$;

-- What a line of a receipt, payment or register may still take from its source: the source's
-- total and the part settled (p_col 'discamt') or invoiced ('fapiaoamt'); NULLs when the
-- source is not a posted bill of the partner's side.
CREATE OR REPLACE FUNCTION kv_source_amounts(p_side integer, p_col text, p_rebilltype integer, p_rebillid text,
                                             OUT whole numeric, OUT done numeric)
LANGUAGE plpgsql STABLE AS $$
BEGIN
    IF p_rebilltype IN (-2, -3) THEN
        EXECUTE format('SELECT beginamount, suramt FROM dbo.%I WHERE %I = $1',
                       CASE WHEN p_side = 1 THEN 'client' ELSE 'vendor' END,
                       CASE WHEN p_side = 1 THEN 'clientid' ELSE 'vendorid' END)
           INTO whole, done USING p_rebillid;
    ELSE
        EXECUTE format('SELECT sumamt, %I FROM dbo.%I WHERE billid = $1 AND flagpost = 1', p_col,
                       CASE WHEN p_side = 1 THEN 'viewxsckm_zfdm' ELSE 'viewcgrkm_zfdm' END)
           INTO whole, done USING p_rebillid;
    END IF;
END $$;

-- A saved line may not take more than its source still has open at that moment (posting checks
-- again under its locks, which is what makes two workstations safe). TG_ARGV: side, column.
CREATE OR REPLACE FUNCTION kv_settle_line_guard() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    a record;
BEGIN
    IF coalesce(new.amt, 0) = 0 OR new.rebillid IS NULL OR kv_in_posting() THEN
        RETURN new;
    END IF;
    IF TG_OP = 'UPDATE' AND new.amt IS NOT DISTINCT FROM old.amt AND new.rebillid IS NOT DISTINCT FROM old.rebillid THEN
        RETURN new;
    END IF;
    SELECT * INTO a FROM kv_source_amounts(TG_ARGV[0]::integer, TG_ARGV[1], new.rebilltype, new.rebillid);
    IF a.whole IS NULL THEN
        PERFORM kv_refuse('单据' || coalesce(new.rebillcode, new.rebillid) || '不存在或没有记帐');
    END IF;
    IF coalesce(a.done, 0) + new.amt > greatest(a.whole, 0) OR coalesce(a.done, 0) + new.amt < least(a.whole, 0) THEN
        PERFORM kv_refuse('单据' || coalesce(new.rebillcode, new.rebillid) || '的本次金额超过了未结金额');
    END IF;
    RETURN new;
END $$;

DO $$
DECLARE
    t record;
BEGIN
    FOR t IN SELECT * FROM (VALUES ('storexsskd', 1, 'discamt'), ('storecgfkd', 0, 'discamt'),
                                   ('storexsfpd', 1, 'fapiaoamt'), ('storecgfpd', 0, 'fapiaoamt')) v (tab, side, col) LOOP
        EXECUTE format('CREATE TRIGGER kv_settle_line BEFORE INSERT OR UPDATE ON %I
                        FOR EACH ROW EXECUTE FUNCTION kv_settle_line_guard(%L, %L)', t.tab, t.side, t.col);
    END LOOP;
END $$;

-- The receivables alarm for the day p_end_date: the clients that owe something (opening balance
-- not yet settled plus the client flows up to that day) and either owe more than their credit
-- limit (CREDIT above 0) or have a reminder period (QIXIANDAYS above 0) that has run out since
-- their last receipt (or, with none, since the first amount they came to owe). Only clients with
-- a limit can be listed, so only theirs are read, each by index: what it owes is its monthly
-- totals (kv_partymonth, every flag) before the day's month and its flows of that month through
-- the day; its last receipt is one step back on the index of the rows that settle, and the
-- first amount owed (needed only without a receipt) one step forward on its party index. The
-- fee run adds a row per batch and day, and the alarm runs at every login.
-- p_begin_date and p_yyyymm are taken for the caller's sake and not needed; the day comes as
-- text (kv_arg_date, read once per call as a sub-select).
CREATE OR REPLACE FUNCTION clientyyyymmdd_bj(p_begin_date text, p_end_date text, p_yyyymm text)
RETURNS TABLE (clientid varchar, code varchar, name varchar, eamount numeric, credit numeric,
               lastskdate date, qixiandays integer)
LANGUAGE sql STABLE SET jit = off AS $$
    SELECT c.clientid, c.code, c.name, c.beginowed + o.owed, c.credit, p.lastpaid, c.qixiandays
      FROM (SELECT c.clientid, c.code, c.name, c.credit, c.qixiandays,
                   coalesce(c.beginamount, 0) - coalesce(c.suramt, 0) AS beginowed
              FROM dbo.client c
             WHERE c.credit > 0 OR c.qixiandays > 0) c
     CROSS JOIN LATERAL (
            SELECT coalesce(sum(x.owed), 0) AS owed
              FROM (SELECT t.inamount - t.outamount AS owed FROM dbo.kv_partymonth t
                     WHERE t.side = 'client' AND t.partyid = c.clientid AND t.month < kv_month((SELECT kv_arg_date(p_end_date, '结束日期')))
                    UNION ALL
                    SELECT f.inamount - f.outamount FROM dbo.clientbillflow f
                     WHERE f.clientid = c.clientid AND f.billdate >= kv_month((SELECT kv_arg_date(p_end_date, '结束日期')))
                       AND f.billdate <= (SELECT kv_arg_date(p_end_date, '结束日期'))) x) o
     CROSS JOIN LATERAL (
            SELECT max(f.billdate) AS lastpaid FROM dbo.clientbillflow f
             WHERE f.clientid = c.clientid AND f.outamount > 0 AND f.billdate <= (SELECT kv_arg_date(p_end_date, '结束日期'))) p
     WHERE c.beginowed + o.owed > 0
       AND ((c.credit > 0 AND c.beginowed + o.owed > c.credit)
            OR (c.qixiandays > 0
                AND (SELECT kv_arg_date(p_end_date, '结束日期')) - coalesce(p.lastpaid,
                                                (SELECT min(f.billdate) FROM dbo.clientbillflow f
                                                  WHERE f.clientid = c.clientid AND f.inamount > 0
                                                    AND f.billdate <= (SELECT kv_arg_date(p_end_date, '结束日期'))),
                                                (SELECT kv_arg_date(p_end_date, '结束日期'))) > c.qixiandays))
     ORDER BY c.code
$$;

-- Issues an invoice for a posted bill once: its number, date and kind are written and STATUS set.
-- Refused for a bill that is not posted, wants no invoice or has one already; the bill row is
-- locked first, so two workstations issuing at once issue once.
CREATE OR REPLACE FUNCTION issue_invoice(p_table text, p_billid text, p_invoicecode text, p_invoicedate date,
                                         p_invoiceflag integer)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    b record;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM dbo.billkind WHERE mastertable = lower(p_table)) THEN
        PERFORM kv_refuse('不认识的单据表' || coalesce(p_table, ''));
    END IF;
    -- the invoice is written into the bill: its edit right
    PERFORM kv_require_right('edit', lower(p_table), 'KV001');
    EXECUTE format('SELECT flagpost, coalesce(status, 0) AS status, coalesce(yaopiaoflag, 0) AS yaopiaoflag
                      FROM dbo.%I WHERE billid = $1 FOR UPDATE', lower(p_table)) INTO b USING p_billid;
    IF b IS NULL THEN
        PERFORM kv_refuse('单据不存在，不能开具发票');
    ELSIF b.flagpost <> 1 THEN
        PERFORM kv_refuse('单据未记帐,不能开具发票！');
    ELSIF b.status <> 0 THEN
        PERFORM kv_refuse('单据已经开具发票！不能重复开具！');
    ELSIF b.yaopiaoflag = 0 THEN
        PERFORM kv_refuse('此单据不要票！不能开具！');
    END IF;
    PERFORM kv_posting_begin();
    EXECUTE format('UPDATE dbo.%I SET invoicecode = $2, invoicedate = $3, invoiceflag = coalesce($4, invoiceflag), status = 1
                     WHERE billid = $1', lower(p_table))
      USING p_billid, p_invoicecode, p_invoicedate, p_invoiceflag;
    PERFORM kv_posting_end();
END $$;
