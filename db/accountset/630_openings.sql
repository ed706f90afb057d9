-- Opening balances of the subjects when the books start (cw_initbala), with the department
-- and project detail (bmqc, xmqc). Amounts are entered on detail subjects; a subject with
-- sub-subjects takes its amounts from them (kept by the trigger). The openings are in balance
-- when, over the first-level subjects, the debit-side and credit-side balances are equal, so
-- are the year-opening balances, and the year's accumulated debits equal the credits.
--   balance     balance at the start of the first period, on the subject's side (dcflag)
--   debit/credit the year's debits and credits before that period
--   year opening = balance - debit + credit on the debit side, balance + debit - credit on
--                  the credit side

CREATE TABLE cw_initbala (
    itembm     varchar(30) PRIMARY KEY REFERENCES iteminfo (itembm) ON UPDATE CASCADE ON DELETE CASCADE,
    dcflag     integer NOT NULL DEFAULT 1,
    balance    numeric(18,2) NOT NULL DEFAULT 0,
    debit      numeric(18,2) NOT NULL DEFAULT 0,
    credit     numeric(18,2) NOT NULL DEFAULT 0,
    plhavedone numeric(18,2) NOT NULL DEFAULT 0,
    moneyid    varchar(10),
    rate       numeric(18,6) DEFAULT 1
);

CREATE TABLE bmqc (
    itembm  varchar(30) NOT NULL REFERENCES iteminfo (itembm) ON UPDATE CASCADE,
    bumenid varchar(20) NOT NULL,
    balance numeric(18,2) NOT NULL DEFAULT 0,
    debit   numeric(18,2) NOT NULL DEFAULT 0,
    credit  numeric(18,2) NOT NULL DEFAULT 0,
    PRIMARY KEY (itembm, bumenid)
);

CREATE TABLE xmqc (
    itembm  varchar(30) NOT NULL REFERENCES iteminfo (itembm) ON UPDATE CASCADE,
    xmid    varchar(20) NOT NULL,
    balance numeric(18,2) NOT NULL DEFAULT 0,
    debit   numeric(18,2) NOT NULL DEFAULT 0,
    credit  numeric(18,2) NOT NULL DEFAULT 0,
    PRIMARY KEY (itembm, xmid)
);

-- Amounts of a subject with sub-subjects: the sums of its children, each turned to the side
-- given (the parent's).
CREATE OR REPLACE FUNCTION kv_initbala_sums(p_itembm text, p_dcflag integer,
                                            OUT balance numeric, OUT debit numeric, OUT credit numeric, OUT plhavedone numeric)
LANGUAGE sql STABLE AS $$
    SELECT coalesce(sum(CASE WHEN c.dcflag = p_dcflag THEN c.balance ELSE -c.balance END), 0),
           coalesce(sum(c.debit), 0), coalesce(sum(c.credit), 0), coalesce(sum(c.plhavedone), 0)
      FROM dbo.cw_initbala c JOIN dbo.iteminfo i ON i.itembm = c.itembm
     WHERE i.prevno = p_itembm
$$;

-- A subject with sub-subjects takes its children's sums. Its row's update sets off the same
-- for its own parent (kv_initbala_after), so the sums climb to the first level. The parent's
-- row is locked before the sums are read: two children changed at once roll up one after the
-- other, the later adding up what the earlier committed.
CREATE OR REPLACE FUNCTION kv_initbala_rollup(p_itembm text) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM dbo.iteminfo WHERE prevno = p_itembm) THEN
        PERFORM 1 FROM dbo.cw_initbala WHERE itembm = p_itembm FOR UPDATE;
        UPDATE dbo.cw_initbala p
           SET balance = s.balance, debit = s.debit, credit = s.credit, plhavedone = s.plhavedone
          FROM dbo.kv_initbala_sums(p_itembm, (SELECT dcflag FROM dbo.cw_initbala WHERE itembm = p_itembm)) s
         WHERE p.itembm = p_itembm
           AND (p.balance, p.debit, p.credit, p.plhavedone) IS DISTINCT FROM (s.balance, s.debit, s.credit, s.plhavedone);
    END IF;
END $$;

-- The openings change only before the books start: once started, no row comes or goes and
-- nothing of a row changes, whoever writes and by whatever path (delete_rows too), but for a
-- subject's zero opening following its subject: its new code, or gone with it (the foreign
-- key's cascade, which runs once the subject is gone; a subject with amounts keeps its code and
-- stays, 651_subjectbalances.sql). The same holds for the department and project detail. A
-- change holds the settings row FOR SHARE until its transaction ends, so starting the books
-- (which locks it FOR UPDATE before it reads the openings) waits for it and then starts from
-- what it committed, and a change begun during the start waits and then finds the books
-- started; a change of amounts holds its subject FOR KEY SHARE as well, so the subject's
-- meaning cannot change under it.
-- The owner's, for the settings row's lock (a workstation may not lock that row: 990_roles.sql);
-- it reads only the row written, the start and the subject, and changes nothing.
CREATE OR REPLACE FUNCTION kv_initbala_started_guard() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$
DECLARE
    o jsonb := CASE WHEN TG_OP = 'INSERT' THEN '{}' ELSE to_jsonb(old) END;
    n jsonb := CASE WHEN TG_OP = 'DELETE' THEN '{}' ELSE to_jsonb(new) END;
    c text;
    changes boolean := false;
BEGIN
    IF TG_OP = 'UPDATE' AND o = n THEN
        RETURN new;
    END IF;
    FOREACH c IN ARRAY ARRAY['balance', 'debit', 'credit', 'plhavedone', 'dcflag'] LOOP
        IF (o ? c OR n ? c)
           AND coalesce((o ->> c)::numeric, CASE c WHEN 'dcflag' THEN (n ->> c)::numeric ELSE 0 END)
               IS DISTINCT FROM coalesce((n ->> c)::numeric, CASE c WHEN 'dcflag' THEN (o ->> c)::numeric ELSE 0 END) THEN
            changes := true;
            EXIT;
        END IF;
    END LOOP;
    -- a row with amounts moved to another subject, department or project takes an opening away
    -- and enters one
    IF NOT changes AND TG_OP = 'UPDATE'
       AND (o ->> 'itembm', o ->> 'bumenid', o ->> 'xmid') IS DISTINCT FROM (n ->> 'itembm', n ->> 'bumenid', n ->> 'xmid') THEN
        changes := coalesce((o ->> 'balance')::numeric, 0) <> 0 OR coalesce((o ->> 'debit')::numeric, 0) <> 0
                   OR coalesce((o ->> 'credit')::numeric, 0) <> 0 OR coalesce((o ->> 'plhavedone')::numeric, 0) <> 0;
    END IF;
    -- a zero opening following its subject, which is gone (deleted, or under its new code)
    IF NOT changes AND TG_OP <> 'INSERT'
       AND NOT EXISTS (SELECT 1 FROM dbo.iteminfo i WHERE i.itembm = o ->> 'itembm')
       AND (TG_OP = 'DELETE'
            OR ((o - 'itembm') = (n - 'itembm') AND EXISTS (SELECT 1 FROM dbo.iteminfo i WHERE i.itembm = n ->> 'itembm'))) THEN
        RETURN CASE WHEN TG_OP = 'DELETE' THEN old ELSE new END;
    END IF;
    IF coalesce((SELECT a.cw_status FROM dbo.accinfo a WHERE a.guid = '0001' FOR SHARE), 0) = 1 THEN
        RAISE EXCEPTION '财务帐套已经启用，期初数据不能修改' USING ERRCODE = 'P0001';
    END IF;
    IF changes THEN
        PERFORM 1 FROM dbo.iteminfo i WHERE i.itembm IN (o ->> 'itembm', n ->> 'itembm') ORDER BY i.itembm FOR KEY SHARE;
    END IF;
    RETURN CASE WHEN TG_OP = 'DELETE' THEN old ELSE new END;
END $$;
CREATE TRIGGER kv_initbala_started_guard BEFORE INSERT OR UPDATE OR DELETE ON cw_initbala
    FOR EACH ROW EXECUTE FUNCTION kv_initbala_started_guard();
CREATE TRIGGER kv_initbala_started_guard BEFORE INSERT OR UPDATE OR DELETE ON bmqc
    FOR EACH ROW EXECUTE FUNCTION kv_initbala_started_guard();
CREATE TRIGGER kv_initbala_started_guard BEFORE INSERT OR UPDATE OR DELETE ON xmqc
    FOR EACH ROW EXECUTE FUNCTION kv_initbala_started_guard();

-- A change of a subject's openings rolls up to its parent (and from there on up). The roll-up
-- is the server's own write, set off by a write the rights and the guards above let through,
-- so it runs with the owner's rights: it needs no right of its own.
CREATE OR REPLACE FUNCTION kv_initbala_after() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$
DECLARE
    p text;
BEGIN
    FOR p IN SELECT DISTINCT i.prevno FROM dbo.iteminfo i
              WHERE i.itembm IN (CASE WHEN TG_OP <> 'INSERT' THEN old.itembm END, CASE WHEN TG_OP <> 'DELETE' THEN new.itembm END)
                AND i.prevno <> '0000' ORDER BY 1 LOOP
        PERFORM dbo.kv_initbala_rollup(p);
    END LOOP;
    RETURN NULL;
END $$;
CREATE TRIGGER kv_initbala_after AFTER INSERT OR UPDATE OR DELETE ON cw_initbala
    FOR EACH ROW EXECUTE FUNCTION kv_initbala_after();

-- Before an entry: a subject with sub-subjects takes no amounts of its own, only its children's
-- sums (which the roll-up writes; a new row of such a subject starts with them); a session
-- setting cannot switch this off.
CREATE OR REPLACE FUNCTION kv_initbala_before() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    s record;
    c text;
BEGIN
    -- amounts the ledger and the openings' sums can carry (a subject with sub-subjects holds
    -- their sums, so a child's amount can make its parent's too large)
    IF greatest(abs(new.balance), abs(new.debit), abs(new.credit), abs(new.plhavedone)) > dbo.kv_limit_total()
       AND (TG_OP = 'INSERT'
            OR (new.balance, new.debit, new.credit, new.plhavedone) IS DISTINCT FROM (old.balance, old.debit, old.credit, old.plhavedone)) THEN
        c := CASE WHEN abs(new.balance) > dbo.kv_limit_total() THEN 'balance'
                  WHEN abs(new.debit) > dbo.kv_limit_total() THEN 'debit'
                  WHEN abs(new.credit) > dbo.kv_limit_total() THEN 'credit' ELSE 'plhavedone' END;
        RAISE EXCEPTION '%', format('科目“%s %s”的%s%s%s超过了上限1,000,000,000,000，不能保存', new.itembm,
                                    (SELECT i.itemmc FROM dbo.iteminfo i WHERE i.itembm = new.itembm),
                                    CASE c WHEN 'balance' THEN '期初余额' WHEN 'debit' THEN '本年累计借方'
                                           WHEN 'credit' THEN '本年累计贷方' ELSE '本年损益累计发生' END,
                                    CASE WHEN EXISTS (SELECT 1 FROM dbo.iteminfo WHERE prevno = new.itembm)
                                         THEN '（下级科目合计）' ELSE '' END,
                                    trim_scale((to_jsonb(new) ->> c)::numeric))
              USING ERRCODE = '23514';
    END IF;
    -- an amount entered holds its subject (KEY SHARE) before it asks whether the subject has
    -- sub-subjects: a first sub-subject locks it FOR UPDATE first (600_subjects.sql)
    IF TG_OP = 'INSERT' OR new.itembm IS DISTINCT FROM old.itembm
       OR (new.balance, new.debit, new.credit, new.plhavedone) IS DISTINCT FROM (old.balance, old.debit, old.credit, old.plhavedone) THEN
        PERFORM 1 FROM dbo.iteminfo WHERE itembm = new.itembm FOR KEY SHARE;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM dbo.iteminfo WHERE prevno = new.itembm) THEN
        RETURN new;
    END IF;
    SELECT * INTO s FROM dbo.kv_initbala_sums(new.itembm, new.dcflag);
    IF TG_OP = 'INSERT' AND (new.balance, new.debit, new.credit, new.plhavedone) = (0, 0, 0, 0) THEN
        new.balance := s.balance;
        new.debit := s.debit;
        new.credit := s.credit;
        new.plhavedone := s.plhavedone;
    ELSIF (TG_OP = 'INSERT' OR new.itembm IS DISTINCT FROM old.itembm
           OR (new.balance, new.debit, new.credit, new.plhavedone) IS DISTINCT FROM (old.balance, old.debit, old.credit, old.plhavedone))
          AND (new.balance, new.debit, new.credit, new.plhavedone) IS DISTINCT FROM (s.balance, s.debit, s.credit, s.plhavedone) THEN
        RAISE EXCEPTION '非明细科目的期初数据由下级科目汇总，不能直接录入' USING ERRCODE = 'P0001';
    END IF;
    RETURN new;
END $$;
CREATE TRIGGER kv_initbala_before BEFORE INSERT OR UPDATE ON cw_initbala
    FOR EACH ROW EXECUTE FUNCTION kv_initbala_before();

-- Prepares one row per subject (direction from the subject) and rolls every parent up; nothing
-- once the books have started. Starting the books runs it too.
CREATE OR REPLACE FUNCTION kv_initbala_prepare() RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    code text;
BEGIN
    IF coalesce((SELECT cw_status FROM dbo.accinfo WHERE guid = '0001'), 0) = 1 THEN
        RETURN;
    END IF;
    INSERT INTO dbo.cw_initbala (itembm, dcflag)
    SELECT itembm, jhd FROM dbo.iteminfo i WHERE NOT EXISTS (SELECT 1 FROM dbo.cw_initbala b WHERE b.itembm = i.itembm);
    UPDATE dbo.cw_initbala b SET dcflag = i.jhd FROM dbo.iteminfo i WHERE i.itembm = b.itembm AND b.dcflag <> i.jhd;
    FOR code IN SELECT itembm FROM dbo.iteminfo WHERE detailflag = 0 ORDER BY kmjc DESC, itembm LOOP
        PERFORM dbo.kv_initbala_rollup(code);
    END LOOP;
END $$;

-- The openings window (账务初始数据) prepares its rows when it opens: its right.
CREATE OR REPLACE FUNCTION initialcw_initbala() RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    PERFORM dbo.kv_require_right('edit', 'cw_initbala');
    PERFORM dbo.kv_initbala_prepare();
END $$;

-- The trial balance of the openings: one row per subject, each side's amounts apart.
CREATE OR REPLACE FUNCTION cw_updatecw_initbalatotal()
RETURNS TABLE (itembm varchar, fullname varchar, step0 char(1), moneyid varchar, rate numeric,
               rawdebit numeric, rawcredit numeric, rawbalance numeric, debit numeric, credit numeric,
               balance numeric, balance_jie numeric, balance_dai numeric, plhavedone numeric, refreshflag integer)
LANGUAGE sql STABLE AS $$
    SELECT b.itembm, i.fullname, CASE WHEN i.kmjc = 1 THEN 'T' ELSE 'F' END::char(1), b.moneyid, b.rate,
           CASE WHEN b.dcflag = 1 THEN y.v ELSE 0 END, CASE WHEN b.dcflag = 1 THEN 0 ELSE y.v END, y.v,
           b.debit, b.credit, b.balance,
           CASE WHEN b.dcflag = 1 THEN b.balance ELSE 0 END, CASE WHEN b.dcflag = 1 THEN 0 ELSE b.balance END,
           b.plhavedone, 0
      FROM dbo.cw_initbala b JOIN dbo.iteminfo i ON i.itembm = b.itembm
      CROSS JOIN LATERAL (SELECT CASE WHEN b.dcflag = 1 THEN b.balance - b.debit + b.credit
                                      ELSE b.balance + b.debit - b.credit END AS v) y
     ORDER BY b.itembm
$$;

-- Totals of the first-level subjects by side, and whether they balance (1).
CREATE OR REPLACE FUNCTION get_cw_initbala_pingheng()
RETURNS TABLE (debit_leiji numeric(18,2), credit_leiji numeric(18,2), balance_jie numeric(18,2),
               yearbalance_jie numeric(18,2), balance_dai numeric(18,2), yearbalance_dai numeric(18,2),
               pinghengflag integer)
LANGUAGE sql STABLE AS $$
    SELECT t.dl, t.cl, t.bj, t.yj, t.bd, t.yd,
           CASE WHEN t.dl = t.cl AND t.bj = t.bd AND t.yj = t.yd THEN 1 ELSE 0 END
      FROM (SELECT coalesce(sum(debit), 0) AS dl, coalesce(sum(credit), 0) AS cl,
                   coalesce(sum(balance_jie), 0) AS bj, coalesce(sum(rawdebit), 0) AS yj,
                   coalesce(sum(balance_dai), 0) AS bd, coalesce(sum(rawcredit), 0) AS yd
              FROM cw_updatecw_initbalatotal() WHERE step0 = 'T') t
$$;
