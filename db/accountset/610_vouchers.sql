-- Vouchers: voucher words (credtype), voucher heads (cw_pingzhengm) and lines (cw_pingzhengd),
-- made by the bill generator like every bill kind (bill type 888), with the voucher's own rules:
--   * a voucher balances: its debits equal its credits to the cent, checked when the
--     transaction commits (its lines may be written in any order before; its head comes
--     first, as with every bill);
--   * a line carries an amount on one side only, and only on a detail subject;
--   * an audited voucher (flagcheck 1) keeps its head and lines; only un-audit changes it;
--     a voucher posted to the ledger (flagpost 1) is not even un-audited; the audit state and
--     the auditor's name change only through cw_pingzheng_shenhe and cw_pingzheng_fanshenhe
--     (or in the owner's session);
--   * a line written holds its voucher's head FOR SHARE (after the books' lock, shared) until
--     the transaction ends, so auditing and booking, which lock the head FOR UPDATE, wait for
--     the edit and then see it, and an edit begun during them waits and then finds the voucher
--     audited;
--   * the sequence number (credno) is unique within the period, the voucher number (credcode)
--     within the period and voucher word; a workstation saving a number another one saved
--     meanwhile waits for it and is refused with "凭证号已经存在" / "凭证序号已经存在".

CREATE TABLE credtype (
    credtypeid integer PRIMARY KEY,
    name       varchar(10) NOT NULL,
    typeid     integer NOT NULL,      -- the word set: 1 记; 2 收、付、转; 3 现收、现付、银收、银付、转
    currset    integer NOT NULL DEFAULT 0
);
INSERT INTO dbo.credtype (credtypeid, name, typeid) VALUES
    (1, '记', 1),
    (2, '收', 2), (3, '付', 2), (4, '转', 2),
    (5, '现收', 3), (6, '现付', 3), (7, '银收', 3), (8, '银付', 3), (9, '转', 3);
UPDATE dbo.credtype SET currset = CASE WHEN typeid = (SELECT cw_credtype FROM dbo.accinfo WHERE guid = '0001') THEN 1 ELSE 0 END;

CREATE TABLE kv_billm_voucher (
    credtypeid integer NOT NULL DEFAULT 1 REFERENCES credtype,
    credcode   bigint NOT NULL CHECK (credcode > 0),
    credno     bigint NOT NULL CHECK (credno > 0),
    flagcheck  smallint NOT NULL DEFAULT 0,
    billnumber integer DEFAULT 0,
    billmaker  varchar(50),
    billcheck  varchar(50),
    billpost   varchar(50),
    cashflag   integer DEFAULT 0
);

CREATE TABLE kv_billd_voucher (
    itemno  varchar(20) PRIMARY KEY,
    billid  varchar(20) NOT NULL,
    storeid varchar(40),
    brief   varchar(200),
    itembm  varchar(30) NOT NULL REFERENCES iteminfo (itembm) ON UPDATE CASCADE,
    debit   numeric(18,2) NOT NULL DEFAULT 0,
    credit  numeric(18,2) NOT NULL DEFAULT 0,
    moneyid varchar(10),
    memo    varchar(200),
    CHECK (debit = 0 OR credit = 0)
);

SELECT kv_create_bill('cw_pingzhengm', 'cw_pingzhengd', NULL, 'kv_billd_voucher', ARRAY['kv_billm_voucher'],
                      888, 'XK', -1, '记账凭证', NULL, false);
ALTER TABLE cw_pingzhengm ALTER COLUMN yyyymm SET NOT NULL;
CREATE UNIQUE INDEX cw_pingzhengm_credno ON cw_pingzhengm (yyyymm, credno);
CREATE UNIQUE INDEX cw_pingzhengm_credcode ON cw_pingzhengm (yyyymm, credtypeid, credcode);
CREATE INDEX cw_pingzhengd_itembm ON cw_pingzhengd (itembm);

-- Voucher numbers handed out but not saved yet, each held by the session that drew it: two
-- workstations drawing at once get different numbers, a session asking again (leaving the
-- word again, saving) gets the number it holds, and a number comes free again when it is
-- saved or its session ends. credtypeid 0 holds the sequence numbers of the period.
CREATE TABLE cw_credreserve (
    yyyymm     char(6) NOT NULL,
    credtypeid integer NOT NULL,
    num        bigint NOT NULL,
    pid        integer NOT NULL,
    started    timestamptz,
    PRIMARY KEY (yyyymm, credtypeid, num)
);

CREATE OR REPLACE FUNCTION kv_finance_period() RETURNS char(6) LANGUAGE sql STABLE AS $$
    SELECT coalesce((SELECT optionvalue FROM dbo.accoptions WHERE optionname = 'CW_YYYYMM'), to_char(current_date, 'YYYYMM'))::char(6)
$$;

-- Serialises the savers and drawers of one period's numbers until their transactions end. The
-- period is the lock's object as a number, so it must be a month (YYYYMM). The owner's: the
-- number draw and the carry-forward take it, and a workstation's voucher write through the
-- lock trigger below.
-- p_run: taken by a run (the carry-forward), which waits within its own allowance.
DROP FUNCTION IF EXISTS kv_voucher_number_lock(text);
CREATE OR REPLACE FUNCTION kv_voucher_number_lock(p_yyyymm text, p_run boolean DEFAULT false) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    prev text;
BEGIN
    IF coalesce(p_yyyymm, '') !~ '^[0-9]{4}(0[1-9]|1[0-2])$' THEN
        RAISE EXCEPTION '%', format('凭证的会计期间“%s”不是有效的年月', left(p_yyyymm, 20)) USING ERRCODE = 'P0001';
    END IF;
    -- a voucher save left open holds its period's numbers: the next save or draw of the period
    -- waits for it only briefly and names it; the caller's own time-out is kept after
    prev := pg_catalog.current_setting('lock_timeout');
    IF NOT p_run THEN
        PERFORM dbo.kv_row_wait();
    END IF;
    BEGIN
        IF p_run THEN
            PERFORM dbo.kv_run_take('vouchernumbers', p_yyyymm::integer);
        ELSE
            PERFORM dbo.kv_lock('vouchernumbers', p_yyyymm::integer);
        END IF;
    EXCEPTION WHEN lock_not_available THEN
        RAISE EXCEPTION '%', format('凭证没有保存：%s正在保存%s期间的凭证，还没有结束，凭证号暂时不能使用，等待超时，请等其结束后再试',
                                    coalesce(dbo.kv_lock_holders('vouchernumbers', p_yyyymm::integer), '其他用户'), p_yyyymm)
              USING ERRCODE = '55P03';
    END;
    IF NOT p_run THEN
        PERFORM pg_catalog.set_config('lock_timeout', prev, true);
    END IF;
END $$;

-- The number the session holds for the counter, or the next one after every saved and held.
CREATE OR REPLACE FUNCTION kv_voucher_next(p_yyyymm char(6), p_credtypeid integer) RETURNS bigint LANGUAGE plpgsql AS $$
DECLARE
    me_started timestamptz := (SELECT backend_start FROM pg_stat_activity WHERE pid = pg_backend_pid());
    n bigint;
BEGIN
    DELETE FROM dbo.cw_credreserve r
     WHERE NOT EXISTS (SELECT 1 FROM pg_stat_activity a
                        WHERE a.pid = r.pid AND (a.backend_start IS NULL OR r.started IS NULL OR a.backend_start = r.started))
        OR (r.yyyymm = p_yyyymm AND r.credtypeid = 0
            AND EXISTS (SELECT 1 FROM dbo.cw_pingzhengm m WHERE m.yyyymm = r.yyyymm AND m.credno = r.num))
        OR (r.yyyymm = p_yyyymm AND r.credtypeid > 0
            AND EXISTS (SELECT 1 FROM dbo.cw_pingzhengm m WHERE m.yyyymm = r.yyyymm AND m.credtypeid = r.credtypeid
                           AND m.credcode = r.num));
    SELECT num INTO n FROM dbo.cw_credreserve
     WHERE yyyymm = p_yyyymm AND credtypeid = p_credtypeid AND pid = pg_backend_pid()
       AND started IS NOT DISTINCT FROM me_started
     ORDER BY num LIMIT 1;
    IF n IS NOT NULL THEN
        RETURN n;
    END IF;
    IF p_credtypeid = 0 THEN
        SELECT max(credno) INTO n FROM dbo.cw_pingzhengm WHERE yyyymm = p_yyyymm;
    ELSE
        SELECT max(credcode) INTO n FROM dbo.cw_pingzhengm WHERE yyyymm = p_yyyymm AND credtypeid = p_credtypeid;
    END IF;
    n := greatest(coalesce(n, 0), coalesce((SELECT max(num) FROM dbo.cw_credreserve
                                             WHERE yyyymm = p_yyyymm AND credtypeid = p_credtypeid), 0)) + 1;
    INSERT INTO dbo.cw_credreserve (yyyymm, credtypeid, num, pid, started) VALUES (p_yyyymm, p_credtypeid, n, pg_backend_pid(), me_started);
    RETURN n;
END $$;

-- Next sequence number and voucher number of the finance period for a voucher word, for an
-- operator who may add or edit vouchers (the voucher window draws them for a new voucher, a
-- word chosen and every save). Checked before the numbers' lock, which keeps every other save
-- and draw of the period's numbers waiting: nobody else takes it, not even for a moment.
CREATE OR REPLACE FUNCTION get_cred_code_no(p_credtypeid integer)
RETURNS TABLE (credno bigint, credcode bigint) LANGUAGE plpgsql AS $$
DECLARE
    p char(6);
BEGIN
    IF kv_right_refusal('edit', 'cw_pingzhengm') IS NOT NULL THEN
        PERFORM kv_require_right('new', 'cw_pingzhengm');
    END IF;
    -- a session holds one number per word of the period: as many as there are words
    IF NOT EXISTS (SELECT 1 FROM dbo.credtype WHERE credtypeid = coalesce(p_credtypeid, 1)) THEN
        RAISE EXCEPTION '%', format('凭证字%s不存在', p_credtypeid) USING ERRCODE = 'P0001';
    END IF;
    PERFORM kv_draw_durable();
    -- the books' lock shared before the numbers', in the order a voucher save and the
    -- carry-forward take them (a draw and a save in one transaction then never deadlock with
    -- the carry-forward), and the period read under it
    PERFORM kv_books_lock(true);
    p := kv_finance_period();
    PERFORM kv_voucher_number_lock(p);
    credno := kv_voucher_next(p, 0);
    credcode := kv_voucher_next(p, coalesce(p_credtypeid, 1));
    RETURN NEXT;
END $$;

-- Whether another voucher of the finance period already has the numbers (1) or not (0).
CREATE OR REPLACE FUNCTION check_cred_code_no(p_billid text, p_credtypeid integer, p_credno bigint, p_credcode bigint)
RETURNS TABLE (crednocf integer, credcodecf integer) LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN EXISTS (SELECT 1 FROM dbo.cw_pingzhengm m WHERE m.yyyymm = kv_finance_period() AND m.credno = p_credno
                                AND m.billid IS DISTINCT FROM p_billid) THEN 1 ELSE 0 END,
           CASE WHEN EXISTS (SELECT 1 FROM dbo.cw_pingzhengm m WHERE m.yyyymm = kv_finance_period()
                                AND m.credtypeid = p_credtypeid AND m.credcode = p_credcode
                                AND m.billid IS DISTINCT FROM p_billid) THEN 1 ELSE 0 END
$$;

-- A new voucher key.
CREATE OR REPLACE FUNCTION get_cwpz_billid() RETURNS TABLE (r_keyvalue varchar) LANGUAGE sql AS $$
    SELECT kv_pad(kv_next('CW_PINGZHENGM'), 8)::varchar
$$;

-- Head guard: numbers positive, audit rules (the numbers' uniqueness: kv_voucher_numbers below).
CREATE OR REPLACE FUNCTION kv_voucher_guard_head() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF kv_in_posting() THEN
        RETURN CASE WHEN TG_OP = 'DELETE' THEN old ELSE new END;
    END IF;
    IF TG_OP = 'DELETE' THEN
        IF old.flagcheck = 1 THEN
            RAISE EXCEPTION '此凭证已经审核，不能删除！' USING ERRCODE = 'P0001';
        END IF;
        RETURN old;
    END IF;
    IF coalesce(new.credno, 0) <= 0 OR coalesce(new.credcode, 0) <= 0 THEN
        RAISE EXCEPTION '凭证号与凭证序号必须大于0' USING ERRCODE = 'P0001';
    END IF;
    IF TG_OP = 'INSERT' THEN
        new.flagcheck := 0;
        new.billcheck := NULL;
    ELSE
        IF old.flagpost = 1 AND new.flagcheck IS DISTINCT FROM old.flagcheck THEN
            RAISE EXCEPTION '此凭证已经登帐，不能反审核' USING ERRCODE = 'P0001';
        END IF;
        -- an audited voucher: nothing but its audit state, and that only as below
        IF old.flagcheck = 1 AND (to_jsonb(new) - '{flagcheck,billcheck}'::text[]) <> (to_jsonb(old) - '{flagcheck,billcheck}'::text[]) THEN
            RAISE EXCEPTION '此凭证已经审核，不能修改！' USING ERRCODE = 'P0001';
        END IF;
        -- audit and un-audit record the session's operator; the set-up scripts may write it
        IF (new.flagcheck, new.billcheck) IS DISTINCT FROM (old.flagcheck, old.billcheck) AND NOT kv_owner_session() THEN
            RAISE EXCEPTION '凭证的审核与审核人只能由审核与反审核改变' USING ERRCODE = 'P0001';
        END IF;
    END IF;
    RETURN new;
END $$;
-- (named to run before the bill guard, so that un-audit gets its own message)
CREATE TRIGGER kv_check_voucher BEFORE INSERT OR UPDATE OR DELETE ON cw_pingzhengm
    FOR EACH ROW EXECUTE FUNCTION kv_voucher_guard_head();

-- The books' lock, shared, for a write of vouchers (heads or lines), before any row of the
-- statement is checked: the guards read the head's audit and booking marks and the period under
-- it, and booking, closing, reopening and the starts take it alone. The owner's (only the owner
-- takes an advisory lock), as a trigger of the write itself, so that a workstation gets it only
-- with a write: never alone, never exclusive, never without a sign-in (the login guard fires
-- first, by name, as the heads' rights trigger does; a write refused later, by the lines'
-- rights after the statement, ends its transaction's locks with the error). The server's own
-- writes inside its period functions hold the lock already.
CREATE OR REPLACE FUNCTION kv_voucher_books_lock() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$
BEGIN
    IF NOT dbo.kv_in_posting() THEN
        PERFORM dbo.kv_lock('books', 0, true);
    END IF;
    RETURN NULL;
END $$;
CREATE TRIGGER kv_voucher_books_lock BEFORE INSERT OR UPDATE OR DELETE ON cw_pingzhengm
    FOR EACH STATEMENT EXECUTE FUNCTION kv_voucher_books_lock();
CREATE TRIGGER kv_voucher_books_lock BEFORE INSERT OR UPDATE OR DELETE ON cw_pingzhengd
    FOR EACH STATEMENT EXECUTE FUNCTION kv_voucher_books_lock();

-- A voucher's numbers are unique in its period, with the windows' messages: checked under the
-- period's voucher-number lock when a voucher is added or its numbers, word or period change,
-- so that two saves of one number at once see each other (after the books' lock, in the order
-- the carry-forward takes them). The owner's, for the lock, after the statement's rights. A
-- period that is no month has no numbers to keep (the value rules refuse the row); the server's
-- own writes draw their numbers under the lock.
CREATE OR REPLACE FUNCTION kv_voucher_numbers() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$
DECLARE
    nextno bigint;
BEGIN
    IF dbo.kv_in_posting() OR coalesce(new.yyyymm, '') !~ '^[0-9]{4}(0[1-9]|1[0-2])$'
       OR (TG_OP = 'UPDATE' AND (new.credno, new.credcode, new.credtypeid, new.yyyymm)
                                IS NOT DISTINCT FROM (old.credno, old.credcode, old.credtypeid, old.yyyymm)) THEN
        RETURN new;
    END IF;
    PERFORM dbo.kv_voucher_number_lock(new.yyyymm);
    IF EXISTS (SELECT 1 FROM dbo.cw_pingzhengm WHERE yyyymm = new.yyyymm AND credno = new.credno AND billid <> new.billid) THEN
        RAISE EXCEPTION '凭证序号已经存在' USING ERRCODE = 'P0001';
    END IF;
    IF EXISTS (SELECT 1 FROM dbo.cw_pingzhengm WHERE yyyymm = new.yyyymm AND credtypeid = new.credtypeid
                  AND credcode = new.credcode AND billid <> new.billid) THEN
        RAISE EXCEPTION '凭证号已经存在' USING ERRCODE = 'P0001';
    END IF;
    -- the next numbers follow the largest saved or drawn (the voucher's own included), so a number
    -- far past them would carry the period's numbering toward the end of its range: refused beyond
    -- 10,000 past the next (the voucher window saves none past the next at all)
    nextno := greatest(coalesce((SELECT max(m.credno) FROM dbo.cw_pingzhengm m WHERE m.yyyymm = new.yyyymm), 0),
                       coalesce((SELECT max(r.num) FROM dbo.cw_credreserve r
                                  WHERE r.yyyymm = new.yyyymm AND r.credtypeid = 0), 0)) + 1;
    IF new.credno > nextno + 10000 THEN
        RAISE EXCEPTION '%', '为了凭证序号连续，最大凭证序号应为:' || nextno USING ERRCODE = 'P0001';
    END IF;
    nextno := greatest(coalesce((SELECT max(m.credcode) FROM dbo.cw_pingzhengm m
                                  WHERE m.yyyymm = new.yyyymm AND m.credtypeid = new.credtypeid), 0),
                       coalesce((SELECT max(r.num) FROM dbo.cw_credreserve r
                                  WHERE r.yyyymm = new.yyyymm AND r.credtypeid = new.credtypeid), 0)) + 1;
    IF new.credcode > nextno + 10000 THEN
        RAISE EXCEPTION '%', '为了凭证号连续，最大凭证号应为:' || nextno USING ERRCODE = 'P0001';
    END IF;
    RETURN new;
END $$;
CREATE TRIGGER kv_voucher_numbers BEFORE INSERT OR UPDATE OF credno, credcode, credtypeid, yyyymm ON cw_pingzhengm
    FOR EACH ROW EXECUTE FUNCTION kv_voucher_numbers();

-- Line guard: no line of an audited voucher changes; lines use detail subjects that exist and
-- carry at most 1,000,000,000,000 (kv_limit_total) on their side. The head is held FOR SHARE, after the books' lock (shared,
-- kv_voucher_books_lock), in the order the audit and booking take them.
CREATE OR REPLACE FUNCTION kv_voucher_guard_lines() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    id      text;
    audited smallint;
    detail  integer;
BEGIN
    IF kv_in_posting() THEN
        RETURN CASE WHEN TG_OP = 'DELETE' THEN old ELSE new END;
    END IF;
    FOR id IN SELECT DISTINCT x FROM unnest(CASE TG_OP WHEN 'INSERT' THEN ARRAY[new.billid]
                                                      WHEN 'DELETE' THEN ARRAY[old.billid]
                                                      ELSE ARRAY[old.billid, new.billid] END) x ORDER BY x LOOP
        SELECT m.flagcheck INTO audited FROM dbo.cw_pingzhengm m WHERE m.billid = id FOR SHARE;
        IF audited = 1 THEN
            RAISE EXCEPTION '%', CASE TG_OP WHEN 'DELETE' THEN '此凭证已经审核，不能删除！'
                                            ELSE '此凭证已经审核，不能修改！' END USING ERRCODE = 'P0001';
        END IF;
    END LOOP;
    IF TG_OP <> 'DELETE' AND coalesce(new.debit, 0) <> 0 AND coalesce(new.credit, 0) <> 0 THEN
        RAISE EXCEPTION '一条分录只能有借方或贷方金额' USING ERRCODE = 'P0001';
    END IF;
    IF TG_OP <> 'DELETE' THEN
        -- held (KEY SHARE, as the line's foreign key holds it) until the transaction ends: a
        -- change of the subject's meaning or a first sub-subject locks it FOR UPDATE first
        SELECT i.detailflag INTO detail FROM dbo.iteminfo i WHERE i.itembm = new.itembm FOR KEY SHARE;
        IF coalesce(trim(new.itembm), '') = '' THEN
            RAISE EXCEPTION '凭证分录必须有科目' USING ERRCODE = 'P0001';
        ELSIF NOT FOUND THEN
            RAISE EXCEPTION '科目“%”不存在', new.itembm USING ERRCODE = 'P0001';
        ELSIF detail IS DISTINCT FROM 1 THEN
            RAISE EXCEPTION '必须是明细科目: %', new.itembm USING ERRCODE = 'P0001';
        END IF;
        -- an amount the ledger can add up: a period's, a year's and a balance's sums of many
        -- lines stay within what cw_balance holds (lines saved before keep their amounts)
        IF greatest(abs(new.debit), abs(new.credit)) > dbo.kv_limit_total()
           AND (TG_OP = 'INSERT' OR (new.debit, new.credit) IS DISTINCT FROM (old.debit, old.credit)) THEN
            RAISE EXCEPTION '%', format('科目“%s %s”的%s%s超过了上限1,000,000,000,000，不能保存', new.itembm,
                                        (SELECT i.itemmc FROM dbo.iteminfo i WHERE i.itembm = new.itembm),
                                        CASE WHEN abs(new.debit) > dbo.kv_limit_total() THEN '借方金额' ELSE '贷方金额' END,
                                        trim_scale(CASE WHEN abs(new.debit) > dbo.kv_limit_total() THEN new.debit ELSE new.credit END))
                  USING ERRCODE = '23514';
        END IF;
    END IF;
    RETURN CASE WHEN TG_OP = 'DELETE' THEN old ELSE new END;
END $$;
CREATE TRIGGER kv_check_voucher BEFORE INSERT OR UPDATE OR DELETE ON cw_pingzhengd
    FOR EACH ROW EXECUTE FUNCTION kv_voucher_guard_lines();

-- The balance, checked at commit for every voucher a statement touched: a line moved to another
-- voucher leaves one and joins the other, so both are checked.
CREATE OR REPLACE FUNCTION kv_voucher_balance() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    id text;
    d  numeric;
    c  numeric;
BEGIN
    FOR id IN SELECT DISTINCT x FROM unnest(CASE TG_OP WHEN 'INSERT' THEN ARRAY[new.billid]
                                                      WHEN 'DELETE' THEN ARRAY[old.billid]
                                                      ELSE ARRAY[old.billid, new.billid] END) x ORDER BY x LOOP
        CONTINUE WHEN NOT EXISTS (SELECT 1 FROM dbo.cw_pingzhengm WHERE billid = id);   -- gone with its lines
        SELECT coalesce(sum(debit), 0), coalesce(sum(credit), 0) INTO d, c FROM dbo.cw_pingzhengd WHERE billid = id;
        IF d <> c THEN
            RAISE EXCEPTION '借方与贷方金额不等，不能保存！' USING ERRCODE = 'P0001',
                  DETAIL = format('voucher %s: debit %s, credit %s', id, d, c);
        END IF;
    END LOOP;
    RETURN NULL;
END $$;
CREATE CONSTRAINT TRIGGER kv_voucher_balance AFTER INSERT OR UPDATE OR DELETE ON cw_pingzhengd
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION kv_voucher_balance();
CREATE CONSTRAINT TRIGGER kv_voucher_balance AFTER INSERT ON cw_pingzhengm
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION kv_voucher_balance();
