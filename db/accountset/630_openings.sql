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

-- Rolls the sums up from a subject to the first level.
CREATE OR REPLACE FUNCTION kv_initbala_rollup(p_itembm text) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    code text := p_itembm;
BEGIN
    WHILE code IS NOT NULL AND code <> '0000' LOOP
        IF EXISTS (SELECT 1 FROM dbo.iteminfo WHERE prevno = code) THEN
            UPDATE dbo.cw_initbala p
               SET balance = s.balance, debit = s.debit, credit = s.credit, plhavedone = s.plhavedone
              FROM kv_initbala_sums(code, (SELECT dcflag FROM dbo.cw_initbala WHERE itembm = code)) s
             WHERE p.itembm = code
               AND (p.balance, p.debit, p.credit, p.plhavedone) IS DISTINCT FROM (s.balance, s.debit, s.credit, s.plhavedone);
        END IF;
        SELECT prevno INTO code FROM dbo.iteminfo WHERE itembm = code;
    END LOOP;
END $$;

-- Entries are refused once the books have started; a change on a detail subject rolls up.
CREATE OR REPLACE FUNCTION kv_initbala_after() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF pg_trigger_depth() > 1 THEN
        RETURN NULL;
    END IF;
    IF TG_OP = 'UPDATE' AND coalesce((SELECT cw_status FROM dbo.accinfo WHERE guid = '0001'), 0) = 1
       AND (new.balance, new.debit, new.credit, new.plhavedone) IS DISTINCT FROM (old.balance, old.debit, old.credit, old.plhavedone) THEN
        RAISE EXCEPTION '财务帐套已经启用，期初数据不能修改' USING ERRCODE = 'P0001';
    END IF;
    PERFORM kv_initbala_rollup((SELECT prevno FROM dbo.iteminfo WHERE itembm = CASE WHEN TG_OP = 'DELETE' THEN old.itembm ELSE new.itembm END));
    RETURN NULL;
END $$;
CREATE TRIGGER kv_initbala_after AFTER INSERT OR UPDATE OR DELETE ON cw_initbala
    FOR EACH ROW EXECUTE FUNCTION kv_initbala_after();

-- Before an entry: a subject with sub-subjects takes no amounts of its own, only its children's
-- sums (which the roll-up writes); a session setting cannot switch this off.
CREATE OR REPLACE FUNCTION kv_initbala_before() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM dbo.iteminfo WHERE prevno = new.itembm)
       AND (new.balance, new.debit, new.credit, new.plhavedone) IS DISTINCT FROM (old.balance, old.debit, old.credit, old.plhavedone)
       AND (new.balance, new.debit, new.credit, new.plhavedone) IS DISTINCT FROM
           (SELECT (s.balance, s.debit, s.credit, s.plhavedone) FROM kv_initbala_sums(new.itembm, new.dcflag) s) THEN
        RAISE EXCEPTION '非明细科目的期初数据由下级科目汇总，不能直接录入' USING ERRCODE = 'P0001';
    END IF;
    RETURN new;
END $$;
CREATE TRIGGER kv_initbala_before BEFORE UPDATE ON cw_initbala
    FOR EACH ROW EXECUTE FUNCTION kv_initbala_before();

-- Prepares one row per subject (direction from the subject) and rolls every parent up.
CREATE OR REPLACE FUNCTION initialcw_initbala() RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    code text;
BEGIN
    IF coalesce((SELECT cw_status FROM dbo.accinfo WHERE guid = '0001'), 0) = 1 THEN
        RETURN;
    END IF;
    INSERT INTO dbo.cw_initbala (itembm, dcflag)
    SELECT itembm, jhd FROM dbo.iteminfo i WHERE NOT EXISTS (SELECT 1 FROM dbo.cw_initbala b WHERE b.itembm = i.itembm);
    UPDATE dbo.cw_initbala b SET dcflag = i.jhd FROM dbo.iteminfo i WHERE i.itembm = b.itembm AND b.dcflag <> i.jhd;
    FOR code IN SELECT itembm FROM dbo.iteminfo WHERE detailflag = 0 ORDER BY kmjc DESC LOOP
        PERFORM kv_initbala_rollup(code);
    END LOOP;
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
