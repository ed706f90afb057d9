-- The ledger: vouchers booked to it (flagpost 1) and one balance row per period and subject
-- (cw_balance), kept by the booking and period functions below and rolled up to every parent
-- subject, so that ledgers, summaries, the trial balance and the statements read balances and
-- one period's lines, never the whole history.
--   * Only the current finance period (option CW_YYYYMM) is open: vouchers are booked and
--     un-booked there; a period before it is closed and its vouchers no longer change.
--   * Booking, un-booking, carry-forward, closing and reopening run in one transaction each,
--     serialised by the period lock, which voucher saves share; a second run finds nothing left
--     to do.
--   * Amounts in cw_balance are debit minus credit; the windows get them on the subject's side.

ALTER TABLE cw_pingzhengm ADD COLUMN jzsyflag integer NOT NULL DEFAULT 0;   -- 1: made by the carry-forward
ALTER TABLE cw_pingzhengm ADD COLUMN postdate2 timestamp;
CREATE INDEX cw_pingzhengm_book ON cw_pingzhengm (yyyymm, flagpost, flagcheck);

CREATE TABLE cw_balance (
    yyyymm   char(6) NOT NULL,
    itembm   varchar(30) NOT NULL REFERENCES iteminfo (itembm) ON UPDATE CASCADE ON DELETE CASCADE,
    opening  numeric(18,2) NOT NULL DEFAULT 0,   -- at the start of the period
    debit    numeric(18,2) NOT NULL DEFAULT 0,   -- booked in the period
    credit   numeric(18,2) NOT NULL DEFAULT 0,
    cfdebit  numeric(18,2) NOT NULL DEFAULT 0,   -- of which by the carry-forward of profit and loss
    cfcredit numeric(18,2) NOT NULL DEFAULT 0,
    ydebit   numeric(18,2) NOT NULL DEFAULT 0,   -- the year's up to the end of the period
    ycredit  numeric(18,2) NOT NULL DEFAULT 0,
    ycfdebit numeric(18,2) NOT NULL DEFAULT 0,
    ycfcredit numeric(18,2) NOT NULL DEFAULT 0,
    closing  numeric(18,2) GENERATED ALWAYS AS (opening + debit - credit) STORED,
    PRIMARY KEY (yyyymm, itembm)
);
CREATE INDEX cw_balance_subject ON cw_balance (itembm, yyyymm);

CREATE OR REPLACE FUNCTION kv_next_period(p text) RETURNS char(6) LANGUAGE sql IMMUTABLE AS $$
    SELECT to_char(to_date(p || '01', 'YYYYMMDD') + interval '1 month', 'YYYYMM')::char(6)
$$;
CREATE OR REPLACE FUNCTION kv_prior_period(p text) RETURNS char(6) LANGUAGE sql IMMUTABLE AS $$
    SELECT to_char(to_date(p || '01', 'YYYYMMDD') - interval '1 month', 'YYYYMM')::char(6)
$$;

-- Serialises the period functions against each other (exclusive) and against voucher saves
-- (shared), so a voucher never lands in a period while it is being closed. The owner's: its
-- functions take it after their checks, a workstation's voucher writes by the lock trigger of
-- 610_vouchers.sql (shared only).
-- Taken alone, it starts the function's one allowance for every wait (037_rowwaits.sql): a
-- voucher save or audit left open holds it shared, and every voucher save after a function
-- that waited for it would wait behind the function. The function puts the caller's lock
-- time-out back when it ends (kv_run_end).
CREATE OR REPLACE FUNCTION kv_books_lock(p_shared boolean DEFAULT false) RETURNS void LANGUAGE sql AS $$
    SELECT dbo.kv_run_begin() WHERE NOT p_shared;
    SELECT dbo.kv_run_take('books') WHERE NOT p_shared;
    SELECT FROM dbo.kv_lock('books', 0, true) WHERE p_shared;
$$;

-- Locks, within the run's allowance, the subjects (and every parent of them) that the ledger
-- rows of the run name, as the ledger's foreign key will: a clerk may hold a subject's row.
CREATE OR REPLACE FUNCTION kv_subjects_lock(p_itembms text[]) RETURNS void LANGUAGE sql AS $$
    SELECT dbo.kv_run_lock('iteminfo', ARRAY(SELECT a.ctid FROM dbo.iteminfo a
                                             WHERE EXISTS (SELECT 1 FROM unnest(p_itembms) u WHERE u LIKE a.itembm || '%')),
                           'KEY SHARE')
$$;

-- Locks, within the run's allowance, the vouchers a run changes, before the statement that
-- locks them in key order; answers them in that order.
CREATE OR REPLACE FUNCTION kv_vouchers_lock(p_billids text[]) RETURNS text[] LANGUAGE plpgsql AS $$
DECLARE
    ids text[];
BEGIN
    PERFORM dbo.kv_run_lock('cw_pingzhengm', ARRAY(SELECT m.ctid FROM dbo.cw_pingzhengm m WHERE m.billid = ANY (p_billids)));
    SELECT coalesce(array_agg(billid ORDER BY billid), '{}') INTO ids
      FROM (SELECT m.billid FROM dbo.cw_pingzhengm m WHERE m.billid = ANY (p_billids) ORDER BY m.billid FOR UPDATE) v;
    RETURN ids;
END $$;

CREATE OR REPLACE FUNCTION kv_books_started() RETURNS boolean LANGUAGE sql STABLE AS $$
    SELECT coalesce((SELECT cw_status FROM dbo.accinfo WHERE guid = '0001'), 0) = 1
$$;

-- The first period of the books (their start), NULL before they start.
CREATE OR REPLACE FUNCTION kv_books_start() RETURNS char(6) LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN cw_status = 1 THEN cw_startyyyymm::char(6) END FROM dbo.accinfo WHERE guid = '0001'
$$;

-- Adds (sign 1) or takes away (sign -1) the lines of the vouchers to the period's balances of
-- their subjects and every parent subject, in subject order.
CREATE OR REPLACE FUNCTION kv_ledger_apply(p_yyyymm char(6), p_billids text[], p_sign integer) RETURNS void
LANGUAGE sql AS $$
    INSERT INTO dbo.cw_balance AS b (yyyymm, itembm, debit, credit, cfdebit, cfcredit, ydebit, ycredit, ycfdebit, ycfcredit)
    SELECT p_yyyymm, a.itembm, p_sign * sum(m.d), p_sign * sum(m.c), p_sign * sum(m.cd), p_sign * sum(m.cc),
           p_sign * sum(m.d), p_sign * sum(m.c), p_sign * sum(m.cd), p_sign * sum(m.cc)
      FROM (SELECT d.itembm, sum(d.debit) AS d, sum(d.credit) AS c,
                   sum(CASE WHEN h.jzsyflag = 1 THEN d.debit ELSE 0 END) AS cd,
                   sum(CASE WHEN h.jzsyflag = 1 THEN d.credit ELSE 0 END) AS cc
              FROM dbo.cw_pingzhengd d JOIN dbo.cw_pingzhengm h ON h.billid = d.billid
             WHERE d.billid = ANY (p_billids)
             GROUP BY d.itembm) m
      JOIN dbo.iteminfo a ON m.itembm LIKE a.itembm || '%'
     GROUP BY a.itembm
     ORDER BY a.itembm
    ON CONFLICT (yyyymm, itembm) DO UPDATE
       SET debit = b.debit + excluded.debit, credit = b.credit + excluded.credit,
           cfdebit = b.cfdebit + excluded.cfdebit, cfcredit = b.cfcredit + excluded.cfcredit,
           ydebit = b.ydebit + excluded.ydebit, ycredit = b.ycredit + excluded.ycredit,
           ycfdebit = b.ycfdebit + excluded.ycfdebit, ycfcredit = b.ycfcredit + excluded.ycfcredit
$$;

-- What a change of the ledger by the vouchers could not take: the deepest subject one of whose
-- figures would pass what cw_balance holds (less than 10^16), with that figure (subject), and
-- the voucher with the largest amount on it (voucher); no row when every figure fits.
CREATE OR REPLACE FUNCTION kv_ledger_overflow(p_yyyymm char(6), p_billids text[], p_sign integer,
                                              OUT subject text, OUT voucher text)
LANGUAGE sql STABLE AS $$
    WITH m AS (SELECT d.billid, d.itembm, sum(d.debit) AS d, sum(d.credit) AS c
                 FROM dbo.cw_pingzhengd d WHERE d.billid = ANY (p_billids) GROUP BY d.billid, d.itembm),
         s AS (SELECT a.itembm, a.itemmc, p_sign * sum(m.d) AS d, p_sign * sum(m.c) AS c
                 FROM m JOIN dbo.iteminfo a ON m.itembm LIKE a.itembm || '%' GROUP BY a.itembm, a.itemmc),
         x AS (SELECT s.itembm, s.itemmc,
                      CASE WHEN abs(coalesce(b.debit, 0) + s.d) >= 1e16 THEN '本期借方合计'
                           WHEN abs(coalesce(b.credit, 0) + s.c) >= 1e16 THEN '本期贷方合计'
                           WHEN abs(coalesce(b.ydebit, 0) + s.d) >= 1e16 THEN '本年借方累计'
                           WHEN abs(coalesce(b.ycredit, 0) + s.c) >= 1e16 THEN '本年贷方累计'
                           WHEN abs(coalesce(b.opening, 0) + coalesce(b.debit, 0) - coalesce(b.credit, 0) + s.d - s.c) >= 1e16
                           THEN '期末余额' END AS what
                 FROM s LEFT JOIN dbo.cw_balance b ON b.yyyymm = p_yyyymm AND b.itembm = s.itembm)
    SELECT format('科目“%s %s”的%s', x.itembm, x.itemmc, x.what),
           (SELECT format('凭证%s字第%s号', coalesce(t.name, ''), h.credcode)
              FROM m JOIN dbo.cw_pingzhengm h ON h.billid = m.billid
              LEFT JOIN dbo.credtype t ON t.credtypeid = h.credtypeid
             WHERE m.itembm LIKE x.itembm || '%'
             ORDER BY greatest(abs(m.d), abs(m.c)) DESC, h.credno LIMIT 1)
      FROM x WHERE x.what IS NOT NULL
     ORDER BY length(x.itembm) DESC, x.itembm LIMIT 1
$$;

-- kv_ledger_apply for a run (its name in p_run): a figure the ledger cannot hold ends the run
-- with the subject and voucher named, never with the server's own words alone. p_own: the
-- vouchers are the run's own (the carry-forward's), gone with the failed run: only the subject
-- is named.
CREATE OR REPLACE FUNCTION kv_ledger_book(p_yyyymm char(6), p_billids text[], p_sign integer, p_run text,
                                          p_own boolean DEFAULT false) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    msg    text;
    detail text;
    o      record;
BEGIN
    PERFORM dbo.kv_subjects_lock(ARRAY(SELECT DISTINCT d.itembm FROM dbo.cw_pingzhengd d WHERE d.billid = ANY (p_billids)));
    PERFORM dbo.kv_ledger_apply(p_yyyymm, p_billids, p_sign);
EXCEPTION WHEN data_exception THEN
    GET STACKED DIAGNOSTICS msg = MESSAGE_TEXT, detail = PG_EXCEPTION_DETAIL;
    SELECT * INTO o FROM dbo.kv_ledger_overflow(p_yyyymm, p_billids, p_sign);
    RAISE EXCEPTION '%', CASE WHEN o.subject IS NULL
                              THEN format('%s没有完成：凭证的金额超出了帐簿能记录的范围，请检查本期的凭证', p_run)
                              WHEN p_own OR o.voucher IS NULL
                              THEN format('%s没有完成：%s超出了帐簿能记录的范围（绝对值须小于10,000,000,000,000,000），'
                                          '请检查该科目本期的凭证', p_run, o.subject)
                              ELSE format('%s没有完成：%s使%s超出了帐簿能记录的范围（绝对值须小于10,000,000,000,000,000），'
                                          '请检查并改正该凭证', p_run, o.voucher, o.subject) END
          USING ERRCODE = 'KV001', DETAIL = concat_ws(' ', msg, detail);
END $$;

-- Sets the booked state of the vouchers (the guards let only the ledger functions do it).
CREATE OR REPLACE FUNCTION kv_ledger_mark(p_billids text[], p_post integer, p_user text) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    PERFORM kv_posting_begin();
    UPDATE dbo.cw_pingzhengm
       SET flagpost = p_post, billpost = CASE WHEN p_post = 1 THEN p_user END,
           postdate2 = CASE WHEN p_post = 1 THEN localtimestamp END
     WHERE billid = ANY (p_billids);
    PERFORM kv_posting_end();
END $$;

-- The current finance period after the checks every period function makes: the rights of its
-- actions (p_actions) first, then the books' lock alone, so that nobody without them holds it
-- even for a moment. Booking locks the vouchers' heads before it reads their lines (an edit of
-- them holds the head), so it needs the fresh snapshot of each statement. A function that
-- opens the period answers a row it gave up waiting for (kv_row_held).
DROP FUNCTION IF EXISTS kv_open_period(text, text);
CREATE OR REPLACE FUNCTION kv_open_period(p_yyyymm text, p_refusal text, p_actions text[]) RETURNS char(6) LANGUAGE plpgsql AS $$
DECLARE
    p   char(6);
    a   text;
    ctx text;
BEGIN
    FOREACH a IN ARRAY p_actions LOOP
        PERFORM kv_require_right(a, 'books');
    END LOOP;
    PERFORM kv_need_read_committed();
    -- with the books alone, a voucher another session holds is waited for only briefly; the
    -- lock itself too, and a wait for it given up is answered here (the callers open the
    -- period before their own handlers)
    BEGIN
        PERFORM kv_books_lock();
    EXCEPTION WHEN lock_not_available THEN
        GET STACKED DIAGNOSTICS ctx = PG_EXCEPTION_CONTEXT;
        RAISE EXCEPTION '%', kv_row_held(CASE p_actions[1] WHEN 'book' THEN '凭证登帐' WHEN 'unbook' THEN '反登帐'
                                                           WHEN 'carryforward' THEN '结转本期损益' WHEN 'close' THEN '期末结账'
                                                           ELSE '反结账' END, ctx)
              USING ERRCODE = '55P03';
    END;
    IF NOT kv_books_started() THEN
        RAISE EXCEPTION '%', p_refusal USING ERRCODE = 'P0001';
    END IF;
    p := kv_finance_period();
    IF nullif(trim(p_yyyymm), '') IS NOT NULL AND trim(p_yyyymm) <> p THEN
        IF trim(p_yyyymm) < p THEN
            RAISE EXCEPTION '会计期间%已经结账，不能登帐或反登帐', trim(p_yyyymm) USING ERRCODE = 'P0001';
        END IF;
        RAISE EXCEPTION '会计期间%尚未开始，只能处理当前会计期间%', trim(p_yyyymm), p USING ERRCODE = 'P0001';
    END IF;
    RETURN p;
END $$;

-- 凭证登帐: books every audited, unbooked voucher of the current finance period. Answers how
-- many were booked and how many stay unbooked because nobody audited them. The booker is the
-- session's operator (the name passed counts only in the owner's sessions).
CREATE OR REPLACE FUNCTION cw_dengzhang(p_username text DEFAULT NULL, p_yyyymm text DEFAULT NULL)
RETURNS TABLE (booked integer, unaudited integer) LANGUAGE plpgsql AS $$
DECLARE
    who text := kv_operator_name(p_username);
    p   char(6) := kv_open_period(p_yyyymm, '财务帐套未启用，不能登帐！', ARRAY['book']);
    ids text[];
    why text;
    ctx    text;
BEGIN
    ids := kv_vouchers_lock(ARRAY(SELECT billid FROM dbo.cw_pingzhengm WHERE yyyymm = p AND flagpost = 0 AND flagcheck = 1));
    -- a line saved before the amount limit is held to it here (the carry-forward's own are not)
    SELECT format('凭证登帐没有完成：凭证%s字第%s号的科目“%s %s”的%s%s超过了上限1,000,000,000,000，请改正该凭证后再登帐',
                  t.name, h.credcode, d.itembm, i.itemmc,
                  CASE WHEN abs(d.debit) > kv_limit_total() THEN '借方金额' ELSE '贷方金额' END,
                  trim_scale(CASE WHEN abs(d.debit) > kv_limit_total() THEN d.debit ELSE d.credit END))
      INTO why
      FROM dbo.cw_pingzhengd d JOIN dbo.cw_pingzhengm h ON h.billid = d.billid
      LEFT JOIN dbo.credtype t ON t.credtypeid = h.credtypeid LEFT JOIN dbo.iteminfo i ON i.itembm = d.itembm
     WHERE d.billid = ANY (ids) AND h.jzsyflag = 0 AND greatest(abs(d.debit), abs(d.credit)) > kv_limit_total()
     ORDER BY h.credno, d.itemno LIMIT 1;
    IF why IS NOT NULL THEN
        PERFORM kv_refuse(why);
    END IF;
    PERFORM kv_ledger_book(p, ids, 1, '凭证登帐');
    PERFORM kv_ledger_mark(ids, 1, who);
    booked := cardinality(ids);
    unaudited := (SELECT count(*) FROM dbo.cw_pingzhengm WHERE yyyymm = p AND flagpost = 0 AND flagcheck = 0);
    PERFORM kv_run_end();
    RETURN NEXT;
EXCEPTION WHEN lock_not_available THEN
    GET STACKED DIAGNOSTICS ctx = PG_EXCEPTION_CONTEXT;
    RAISE EXCEPTION '%', kv_row_held('凭证登帐', ctx) USING ERRCODE = '55P03';
END $$;

-- 反登帐: takes every booked voucher of the current finance period off the ledger again.
CREATE OR REPLACE FUNCTION cw_dengzhang_del(p_yyyymm text DEFAULT NULL)
RETURNS TABLE (unbooked integer) LANGUAGE plpgsql AS $$
DECLARE
    p   char(6) := kv_open_period(p_yyyymm, '财务帐套未启用，不能登帐！', ARRAY['unbook']);
    ids text[];
    ctx    text;
BEGIN
    ids := kv_vouchers_lock(ARRAY(SELECT billid FROM dbo.cw_pingzhengm WHERE yyyymm = p AND flagpost = 1));
    PERFORM kv_ledger_book(p, ids, -1, '反登帐');
    PERFORM kv_ledger_mark(ids, 0, NULL);
    unbooked := cardinality(ids);
    PERFORM kv_run_end();
    RETURN NEXT;
EXCEPTION WHEN lock_not_available THEN
    GET STACKED DIAGNOSTICS ctx = PG_EXCEPTION_CONTEXT;
    RAISE EXCEPTION '%', kv_row_held('反登帐', ctx) USING ERRCODE = '55P03';
END $$;

-- The subject whose carry-forward line the voucher could not hold: the profit subject when the
-- sum it takes (flag 2: the revenues' or the expenses' apart) passes the column, else the
-- profit-and-loss subject with the largest balance.
CREATE OR REPLACE FUNCTION kv_carry_culprit(p char(6), p_profit text, p_flag integer) RETURNS text LANGUAGE sql STABLE AS $$
    WITH pl AS (SELECT b.itembm, i.itemmc, i.jhd, b.closing AS bal
                  FROM dbo.cw_balance b JOIN dbo.iteminfo i ON i.itembm = b.itembm
                 WHERE b.yyyymm = p AND i.zl = 5 AND i.detailflag = 1 AND b.closing <> 0)
    SELECT CASE WHEN greatest(abs(t.net), abs(t.exp), abs(t.rev)) >= 1e16
                THEN format('本年利润科目“%s %s”的结转金额%s', p_profit,
                            (SELECT itemmc FROM dbo.iteminfo WHERE itembm = p_profit),
                            trim_scale(CASE WHEN p_flag = 2 THEN CASE WHEN abs(t.exp) >= 1e16 THEN t.exp ELSE t.rev END
                                            ELSE abs(t.net) END))
                ELSE (SELECT format('科目“%s %s”的期末余额', pl.itembm, pl.itemmc) FROM pl ORDER BY abs(pl.bal) DESC, pl.itembm LIMIT 1)
           END
      FROM (SELECT coalesce(sum(bal), 0) AS net,
                   coalesce(sum(bal) FILTER (WHERE p_flag = 2 AND jhd = 1), 0) AS exp,
                   coalesce(-sum(bal) FILTER (WHERE p_flag = 2 AND jhd <> 1), 0) AS rev FROM pl) t
$$;

-- 结转本期损益: one audited voucher of the current period that brings every profit-and-loss
-- detail subject's balance to zero against the profit subject (accinfo.benianlrkemu).
-- Flag 1: every amount positive, on the side opposite the balance; flag 2: each line on the
-- side opposite the subject's own side (an amount may be negative), the profit subject taking
-- the revenues and the expenses on two lines. DengZhangFlag 1 books the voucher at once.
-- flagreturn: 2 carried forward, 1 nothing to carry forward, 0 refused (returnstring says why).
CREATE OR REPLACE FUNCTION cw_jiezhuansy(p_jiezhuanflag integer, p_dengzhangflag integer, p_username text DEFAULT NULL)
RETURNS TABLE (returnstring varchar, flagreturn integer) LANGUAGE plpgsql AS $$
DECLARE
    who    text := kv_operator_name(p_username);
    p      char(6) := kv_open_period(NULL, '财务帐套未启用，不能进行结转损益',
                                     CASE WHEN p_dengzhangflag = 1 THEN ARRAY['carryforward', 'book'] ELSE ARRAY['carryforward'] END);
    profit text := (SELECT benianlrkemu FROM dbo.accinfo WHERE guid = '0001');
    id     text;
    word   integer;
    net    numeric := 0;
    rev    numeric := 0;
    exp    numeric := 0;
    r      record;
    n      integer := 0;
    msg    text;
    ctx    text;
BEGIN
    flagreturn := 0;
    IF EXISTS (SELECT 1 FROM dbo.cw_pingzhengm WHERE yyyymm = p AND flagpost = 0) THEN
        returnstring := '本会计期间有未登帐的凭证，不能进行结转损益！';
        PERFORM kv_run_end();
        RETURN NEXT;
        RETURN;
    END IF;
    -- held as a voucher line holds its subject: a first sub-subject of the profit subject waits
    -- for the carry-forward, and one made meanwhile is waited for and then seen; the subjects
    -- its lines name, and their parents, within the run's allowance
    PERFORM kv_subjects_lock(ARRAY(SELECT b.itembm FROM dbo.cw_balance b JOIN dbo.iteminfo i ON i.itembm = b.itembm
                                    WHERE b.yyyymm = p AND i.zl = 5 AND i.detailflag = 1 AND b.closing <> 0) || profit);
    PERFORM 1 FROM dbo.iteminfo WHERE itembm = profit AND detailflag = 1 FOR KEY SHARE;
    IF NOT FOUND THEN
        returnstring := '本年利润科目未设置或不是明细科目';
        PERFORM kv_run_end();
        RETURN NEXT;
        RETURN;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM dbo.cw_balance b JOIN dbo.iteminfo i ON i.itembm = b.itembm
                    WHERE b.yyyymm = p AND i.zl = 5 AND i.detailflag = 1 AND b.closing <> 0) THEN
        flagreturn := 1;
        returnstring := '本期没有需要结转的损益';
        PERFORM kv_run_end();
        RETURN NEXT;
        RETURN;
    END IF;
    -- a figure the voucher or the ledger cannot hold ends the run with the subject named and
    -- nothing written
    BEGIN
        word := coalesce((SELECT min(credtypeid) FROM dbo.credtype WHERE currset = 1 AND name = '转'),
                         (SELECT min(credtypeid) FROM dbo.credtype WHERE currset = 1), 1);
        id := (SELECT r_keyvalue FROM get_cwpz_billid());
        PERFORM kv_voucher_number_lock(p, true);
        PERFORM kv_posting_begin();
        INSERT INTO dbo.cw_pingzhengm (billid, code, billtype, billdate, yyyymm, makeman, credtypeid, credno, credcode,
                                   flagcheck, billmaker, billcheck, billnumber, jzsyflag, memo)
        VALUES (id, id, 888, (to_date(p || '01', 'YYYYMMDD') + interval '1 month - 1 day')::date, p, who, word,
                kv_voucher_next(p, 0), kv_voucher_next(p, word), 1, who, who, 0, 1, '结转本期损益');
        FOR r IN SELECT b.itembm, i.jhd, b.closing AS bal
                   FROM dbo.cw_balance b JOIN dbo.iteminfo i ON i.itembm = b.itembm
                  WHERE b.yyyymm = p AND i.zl = 5 AND i.detailflag = 1 AND b.closing <> 0
                  ORDER BY b.itembm LOOP
            n := n + 1;
            net := net + r.bal;
            IF p_jiezhuanflag = 2 THEN
                IF r.jhd = 1 THEN
                    exp := exp + r.bal;
                    INSERT INTO dbo.cw_pingzhengd (itemno, billid, brief, itembm, debit, credit)
                    VALUES (kv_pad(kv_next('CW_PINGZHENGD'), 8), id, '结转本期损益', r.itembm, 0, r.bal);
                ELSE
                    rev := rev - r.bal;
                    INSERT INTO dbo.cw_pingzhengd (itemno, billid, brief, itembm, debit, credit)
                    VALUES (kv_pad(kv_next('CW_PINGZHENGD'), 8), id, '结转本期损益', r.itembm, -r.bal, 0);
                END IF;
            ELSE
                INSERT INTO dbo.cw_pingzhengd (itemno, billid, brief, itembm, debit, credit)
                VALUES (kv_pad(kv_next('CW_PINGZHENGD'), 8), id, '结转本期损益', r.itembm,
                        greatest(-r.bal, 0), greatest(r.bal, 0));
            END IF;
        END LOOP;
        IF p_jiezhuanflag = 2 THEN
            IF exp <> 0 THEN
                INSERT INTO dbo.cw_pingzhengd (itemno, billid, brief, itembm, debit, credit)
                VALUES (kv_pad(kv_next('CW_PINGZHENGD'), 8), id, '结转本期损益', profit, exp, 0);
            END IF;
            IF rev <> 0 THEN
                INSERT INTO dbo.cw_pingzhengd (itemno, billid, brief, itembm, debit, credit)
                VALUES (kv_pad(kv_next('CW_PINGZHENGD'), 8), id, '结转本期损益', profit, 0, rev);
            END IF;
        ELSIF net <> 0 THEN
            INSERT INTO dbo.cw_pingzhengd (itemno, billid, brief, itembm, debit, credit)
            VALUES (kv_pad(kv_next('CW_PINGZHENGD'), 8), id, '结转本期损益', profit, greatest(net, 0), greatest(-net, 0));
        END IF;
        PERFORM kv_posting_end();
        IF p_dengzhangflag = 1 THEN
            PERFORM kv_ledger_book(p, ARRAY[id], 1, '结转损益', true);
            PERFORM kv_ledger_mark(ARRAY[id], 1, who);
        END IF;
    EXCEPTION
        WHEN SQLSTATE 'KV001' THEN
            GET STACKED DIAGNOSTICS msg = MESSAGE_TEXT;
            returnstring := msg;
            PERFORM kv_run_end();
            RETURN NEXT;
            RETURN;
        WHEN data_exception THEN
            returnstring := format('结转损益没有完成：%s超出了凭证金额能记录的范围（绝对值须小于10,000,000,000,000,000），'
                                   '请检查损益类科目本期的凭证', kv_carry_culprit(p, profit, p_jiezhuanflag));
            PERFORM kv_run_end();
            RETURN NEXT;
            RETURN;
    END;
    flagreturn := 2;
    returnstring := '成功结转完毕';
    PERFORM kv_run_end();
    RETURN NEXT;
EXCEPTION WHEN lock_not_available THEN
    GET STACKED DIAGNOSTICS ctx = PG_EXCEPTION_CONTEXT;
    returnstring := kv_row_held('结转本期损益', ctx);
    flagreturn := 0;
    PERFORM kv_run_end();
    RETURN NEXT;
END $$;

-- 期末结账: closes the current finance period once all its vouchers are booked; the next
-- period opens with this one's closing balances (the year's totals start again in January).
CREATE OR REPLACE FUNCTION cw_datatonext()
RETURNS TABLE (issuccess integer, returnstring varchar) LANGUAGE plpgsql AS $$
DECLARE
    p char(6) := kv_open_period(NULL, '财务帐套未启用，不能结账！', ARRAY['close']);
    n char(6) := kv_next_period(p);
    newyear boolean := substr(n, 1, 4) <> substr(p, 1, 4);
    ctx    text;
BEGIN
    issuccess := 0;
    IF EXISTS (SELECT 1 FROM dbo.cw_pingzhengm WHERE yyyymm = p AND flagpost = 0) THEN
        returnstring := '本会计期间有未登帐的凭证，不能进行期末结账！';
        PERFORM kv_run_end();
        RETURN NEXT;
        RETURN;
    END IF;
    PERFORM kv_subjects_lock(ARRAY(SELECT itembm FROM dbo.cw_balance
                                    WHERE yyyymm = p AND (closing <> 0 OR (NOT newyear AND (ydebit <> 0 OR ycredit <> 0)))));
    DELETE FROM dbo.cw_balance WHERE yyyymm = n;
    INSERT INTO dbo.cw_balance (yyyymm, itembm, opening, ydebit, ycredit, ycfdebit, ycfcredit)
    SELECT n, itembm, closing,
           CASE WHEN newyear THEN 0 ELSE ydebit END, CASE WHEN newyear THEN 0 ELSE ycredit END,
           CASE WHEN newyear THEN 0 ELSE ycfdebit END, CASE WHEN newyear THEN 0 ELSE ycfcredit END
      FROM dbo.cw_balance
     WHERE yyyymm = p AND (closing <> 0 OR (NOT newyear AND (ydebit <> 0 OR ycredit <> 0)))
     ORDER BY itembm;
    UPDATE dbo.accoptions SET optionvalue = n WHERE optionname = 'CW_YYYYMM';
    issuccess := 1;
    returnstring := '成功结账！';
    PERFORM kv_run_end();
    RETURN NEXT;
EXCEPTION WHEN lock_not_available THEN
    GET STACKED DIAGNOSTICS ctx = PG_EXCEPTION_CONTEXT;
    returnstring := kv_row_held('期末结账', ctx);
    issuccess := 0;
    PERFORM kv_run_end();
    RETURN NEXT;
END $$;

-- 反结账: returns to the period before the current one, which must hold no booked voucher;
-- FlagDel 1 also takes that period's carry-forward vouchers off the ledger and deletes them.
CREATE OR REPLACE FUNCTION cw_datatonextdel(p_flagdel integer)
RETURNS TABLE (returnstring varchar, issuccess integer) LANGUAGE plpgsql AS $$
DECLARE
    p    char(6) := kv_open_period(NULL, '财务帐套未启用，不能反结账！', ARRAY['reopen']);
    prev char(6) := kv_prior_period(p);
    ids  text[];
    ctx    text;
BEGIN
    issuccess := 0;
    IF p <= kv_books_start() THEN
        returnstring := '当前期间是财务帐套的启用期间，不能反结账！';
        PERFORM kv_run_end();
        RETURN NEXT;
        RETURN;
    END IF;
    IF EXISTS (SELECT 1 FROM dbo.cw_pingzhengm WHERE yyyymm = p AND flagpost = 1) THEN
        returnstring := '本会计期间有登帐的凭证，不能进行反结账！';
        PERFORM kv_run_end();
        RETURN NEXT;
        RETURN;
    END IF;
    DELETE FROM dbo.cw_balance WHERE yyyymm = p;
    UPDATE dbo.accoptions SET optionvalue = prev WHERE optionname = 'CW_YYYYMM';
    IF p_flagdel = 1 THEN
        ids := kv_vouchers_lock(ARRAY(SELECT billid FROM dbo.cw_pingzhengm WHERE yyyymm = prev AND jzsyflag = 1 AND flagpost = 1));
        PERFORM kv_ledger_book(prev, ids, -1, '反结账');
        PERFORM kv_posting_begin();
        DELETE FROM dbo.cw_pingzhengm WHERE yyyymm = prev AND jzsyflag = 1;
        PERFORM kv_posting_end();
    END IF;
    issuccess := 1;
    returnstring := '反结账成功！';
    PERFORM kv_run_end();
    RETURN NEXT;
EXCEPTION WHEN lock_not_available THEN
    GET STACKED DIAGNOSTICS ctx = PG_EXCEPTION_CONTEXT;
    returnstring := kv_row_held('反结账', ctx);
    issuccess := 0;
    PERFORM kv_run_end();
    RETURN NEXT;
END $$;

-- The books start with the openings as the first period's balances, and lose their ledger
-- when they are un-started.
CREATE OR REPLACE FUNCTION kv_ledger_start() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM dbo.cw_balance;
    IF new.cw_status = 1 THEN
        INSERT INTO dbo.cw_balance (yyyymm, itembm, opening, ydebit, ycredit)
        SELECT new.cw_startyyyymm, b.itembm, CASE WHEN b.dcflag = 1 THEN b.balance ELSE -b.balance END, b.debit, b.credit
          FROM dbo.cw_initbala b
         WHERE b.balance <> 0 OR b.debit <> 0 OR b.credit <> 0
         ORDER BY b.itembm;
    END IF;
    RETURN NULL;
END $$;
CREATE TRIGGER kv_ledger_start AFTER UPDATE OF cw_status ON accinfo
    FOR EACH ROW WHEN (old.cw_status IS DISTINCT FROM new.cw_status) EXECUTE FUNCTION kv_ledger_start();

-- A voucher of a closed period is neither written nor deleted; saves wait for a running period
-- function (the books' lock, shared, taken by kv_voucher_books_lock before the statement's rows).
-- A new voucher, and one moved to another period, goes into the open period only: a workstation
-- whose finance period a closing or reopening left behind is refused with both periods named
-- (a voucher of a later month that a reopening left stays as it is).
CREATE OR REPLACE FUNCTION kv_voucher_guard_period() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    p char(6);
BEGIN
    IF kv_in_posting() THEN
        RETURN CASE WHEN TG_OP = 'DELETE' THEN old ELSE new END;
    END IF;
    IF kv_books_started() THEN
        p := kv_finance_period();
        IF (TG_OP <> 'INSERT' AND old.yyyymm < p) OR (TG_OP <> 'DELETE' AND new.yyyymm < p) THEN
            RAISE EXCEPTION '会计期间%已经结账，不能增加、修改或删除其中的凭证',
                  CASE WHEN TG_OP <> 'DELETE' AND new.yyyymm < p THEN new.yyyymm ELSE old.yyyymm END
                  USING ERRCODE = 'P0001';
        END IF;
        IF (TG_OP = 'INSERT' OR (TG_OP = 'UPDATE' AND new.yyyymm IS DISTINCT FROM old.yyyymm))
           AND new.yyyymm IS DISTINCT FROM p AND NOT kv_owner_session() THEN
            RAISE EXCEPTION '%', format('凭证的会计期间%s不是当前会计期间%s，凭证没有保存。请取消后重新新增凭证',
                                        new.yyyymm, p) USING ERRCODE = 'P0001';
        END IF;
    END IF;
    RETURN CASE WHEN TG_OP = 'DELETE' THEN old ELSE new END;
END $$;
CREATE TRIGGER kv_check_voucher_period BEFORE INSERT OR UPDATE OR DELETE ON cw_pingzhengm
    FOR EACH ROW EXECUTE FUNCTION kv_voucher_guard_period();
