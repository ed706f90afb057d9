-- The cold-storage fee run (LengCangJieSuanRoot). It runs at every start of the program and on
-- demand, any number of times a day: every batch is charged what its storage has cost from its
-- first chargeable day through yesterday, less what was charged before. A day is therefore
-- never charged twice, and goods that left on a day entered later (an outbound bill posted
-- after the run) are credited back. A batch nothing touched since its last charge continues
-- from the day it was charged through (feeraw keeps the unrounded amount due, feeqty the
-- quantity in force, feenext the day its charge next changes); any other is counted again.

CREATE TABLE lengcangjifeilog (
    id        varchar(50) PRIMARY KEY,
    jifeidate timestamp NOT NULL,
    enddate   timestamp,
    zhuangtai varchar(50),
    remark    varchar(50)
);
CREATE SEQUENCE kv_feerun_seq;

-- Number of period starts anchor + k·step (k ≥ 0) that fall in [p_from, p_to]; the step is
-- p_n days, or p_n months when p_months.
CREATE OR REPLACE FUNCTION kv_period_starts(p_anchor date, p_n integer, p_months boolean, p_from date, p_to date)
RETURNS integer LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    k0 integer;
    k1 integer;
BEGIN
    IF p_to < p_from OR p_to < p_anchor OR p_n <= 0 THEN
        RETURN 0;
    END IF;
    IF NOT p_months THEN
        k0 := greatest(0, ceil((p_from - p_anchor)::numeric / p_n)::integer);
        k1 := floor((p_to - p_anchor)::numeric / p_n)::integer;
    ELSE
        -- first k with anchor + k months >= p_from, last k with anchor + k months <= p_to
        k0 := greatest(0, ((extract(year FROM p_from) - extract(year FROM p_anchor)) * 12
                           + extract(month FROM p_from) - extract(month FROM p_anchor))::integer / p_n - 1);
        WHILE (p_anchor + make_interval(months => k0 * p_n))::date < p_from LOOP
            k0 := k0 + 1;
        END LOOP;
        k1 := greatest(0, ((extract(year FROM p_to) - extract(year FROM p_anchor)) * 12
                           + extract(month FROM p_to) - extract(month FROM p_anchor))::integer / p_n + 1);
        WHILE k1 >= 0 AND (p_anchor + make_interval(months => k1 * p_n))::date > p_to LOOP
            k1 := k1 - 1;
        END LOOP;
    END IF;
    RETURN greatest(0, k1 - k0 + 1);
END $$;

-- What a batch's storage has cost through a day, by its tariff:
--  1 per day; 2, 3, 4 per started week, month or quarter; 5 per started cycle of N days;
--  6 the price once for a fixed number of days, then the overdue price per day;
--  7 per day, at least N days for every piece that leaves.
-- The charged quantity is the weight (公斤, or 吨 from the weight per piece in kilograms), the
-- volume or area, the pieces or the pallets, as the tariff says. Free days move the first
-- chargeable day; a batch formed by a transfer is charged from the transfer on, on the periods
-- of the batch it came from. Goods are not charged on the day they leave.
CREATE OR REPLACE FUNCTION kv_fee_raw(b detailbillflow, p_through date) RETURNS numeric LANGUAGE plpgsql STABLE AS $$
DECLARE
    anchor  date := b.goodsdate::date + coalesce(b.mianshoudays, 0);
    start   date := greatest(coalesce(b.jifeifrom, anchor), anchor);
    pallets boolean := b.jijiashuliang = '按板数';
    unit    numeric;
    price   numeric := coalesce(b.unitprice, 0);
    n       integer := greatest(coalesce(b.ndays, 0), 1);
    q0      numeric;             -- quantity of the batch when formed
    whole   boolean := b.eqty = b.inqty;   -- nothing has left it: no issues to read
    due     numeric := 0;
    o       record;
    total   numeric;
    days    integer;
    tostart date;
BEGIN
    IF b.nofee = 1 OR p_through < start OR b.jifeisuanfa IS NULL THEN
        RETURN 0;
    END IF;
    unit := CASE b.jijiashuliang
                WHEN '按重量' THEN coalesce(b.danzhong, 0) / CASE WHEN b.zhongliangdanwei = '吨' THEN 1000 ELSE 1 END
                WHEN '按体积(面积)' THEN coalesce(b.dantiji, 0)
                ELSE 1 END;
    q0 := CASE WHEN pallets THEN coalesce(b.banshu, 0) ELSE b.inqty END;

    IF b.jifeisuanfa IN (1, 7) THEN
        -- quantity-days: all of it every day, less what left, from the day it left
        total := q0 * (p_through - start + 1);
        IF NOT whole THEN
            FOR o IN SELECT billdate, CASE WHEN pallets THEN coalesce(banshu, 0) ELSE outqty END AS q,
                            EXISTS (SELECT 1 FROM dbo.detailbillflow t WHERE t.srcflowid = x.id) AS moved
                       FROM dbo.detailbillflow x WHERE inoutflag = -1 AND batchrefid = b.id::text LOOP
                CONTINUE WHEN o.billdate > p_through;
                total := total - o.q * (p_through - greatest(o.billdate, start) + 1);
                IF b.jifeisuanfa = 7 AND NOT o.moved AND o.billdate > anchor THEN
                    days := o.billdate - anchor;
                    IF days < n THEN
                        total := total + o.q * (n - days);
                    END IF;
                END IF;
            END LOOP;
        END IF;
        due := total * unit * price;
    ELSIF b.jifeisuanfa IN (2, 3, 4, 5) THEN
        -- quantity at the start of each period
        total := q0 * kv_period_starts(anchor, CASE b.jifeisuanfa WHEN 2 THEN 7 WHEN 3 THEN 1 WHEN 4 THEN 3 ELSE n END,
                                       b.jifeisuanfa IN (3, 4), start, p_through);
        IF NOT whole THEN
            FOR o IN SELECT billdate, CASE WHEN pallets THEN coalesce(banshu, 0) ELSE outqty END AS q
                       FROM dbo.detailbillflow WHERE inoutflag = -1 AND batchrefid = b.id::text LOOP
                CONTINUE WHEN o.billdate > p_through;
                total := total - o.q * kv_period_starts(anchor, CASE b.jifeisuanfa WHEN 2 THEN 7 WHEN 3 THEN 1 WHEN 4 THEN 3 ELSE n END,
                                                        b.jifeisuanfa IN (3, 4), greatest(o.billdate, start), p_through);
            END LOOP;
        END IF;
        due := total * unit * price;
    ELSIF b.jifeisuanfa = 6 THEN
        -- the fixed period once (for the batch that first took the goods in) on what is in store
        -- on its first chargeable day, then per day: goods gone by then pay nothing, as under
        -- every other tariff
        IF start = anchor THEN
            total := q0;
            IF NOT whole THEN
                total := total - coalesce((SELECT sum(CASE WHEN pallets THEN coalesce(banshu, 0) ELSE outqty END)
                                             FROM dbo.detailbillflow
                                            WHERE inoutflag = -1 AND batchrefid = b.id::text AND billdate <= anchor), 0);
            END IF;
            due := greatest(total, 0) * unit * price;
        END IF;
        tostart := greatest(start, anchor + coalesce(b.gudingdays, 0));
        IF p_through >= tostart THEN
            total := q0 * (p_through - tostart + 1);
            IF NOT whole THEN
                FOR o IN SELECT billdate, CASE WHEN pallets THEN coalesce(banshu, 0) ELSE outqty END AS q
                           FROM dbo.detailbillflow WHERE inoutflag = -1 AND batchrefid = b.id::text LOOP
                    CONTINUE WHEN o.billdate > p_through;
                    total := total - o.q * (p_through - greatest(o.billdate, tostart) + 1);
                END LOOP;
            END IF;
            due := due + greatest(total, 0) * unit * coalesce(b.chaoqiprice, 0);
        END IF;
    END IF;
    RETURN due;
END $$;

CREATE OR REPLACE FUNCTION kv_fee_due(b detailbillflow, p_through date) RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT round(greatest(kv_fee_raw(b, p_through), 0), 2)
$$;

-- What a per-day batch adds from the day after it was last charged through a day: what is left,
-- plus what left it after that first day, for every day it was still there. Only valid while
-- nothing was taken out or given back on a day already charged (feeraw is then NULL).
CREATE OR REPLACE FUNCTION kv_fee_step(b detailbillflow, p_through date) RETURNS numeric LANGUAGE sql STABLE AS $$
    WITH s AS (
        SELECT greatest(b.goodsenddate + 1, b.goodsdate::date + coalesce(b.mianshoudays, 0),
                        coalesce(b.jifeifrom, b.goodsdate::date)) AS day,
               b.jijiashuliang = '按板数' AS pallets)
    SELECT CASE WHEN p_through < s.day THEN 0 ELSE
           ((p_through - s.day + 1) * CASE WHEN s.pallets THEN coalesce(b.ebanshu, 0) ELSE b.eqty END
            + coalesce((SELECT sum(CASE WHEN s.pallets THEN coalesce(o.banshu, 0) ELSE o.outqty END
                                   * least(o.billdate - s.day, p_through - s.day + 1))
                          FROM dbo.detailbillflow o
                         WHERE o.inoutflag = -1 AND o.batchrefid = b.id::text AND o.billdate > s.day), 0))
           * CASE b.jijiashuliang
                 WHEN '按重量' THEN coalesce(b.danzhong, 0) / CASE WHEN b.zhongliangdanwei = '吨' THEN 1000 ELSE 1 END
                 WHEN '按体积(面积)' THEN coalesce(b.dantiji, 0)
                 ELSE 1 END
           * coalesce(b.unitprice, 0) END
      FROM s
$$;

-- Unrounded amount a batch is due through a day: a per-day batch charged before adds the days
-- since (feeraw NULL: something changed a charged day), any other is counted from its first day.
CREATE OR REPLACE FUNCTION kv_fee_charge(d detailbillflow, p_through date) RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN d.jifeisuanfa = 1 AND d.feeraw IS NOT NULL AND d.nofee = 0
                THEN d.feeraw + kv_fee_step(d, p_through)
                ELSE kv_fee_raw(d, p_through) END
$$;

-- What a batch keeps for the run to continue from its last charge: feeqty, the quantity charged
-- on the day it was charged through (pieces, or pallets); feenext, the day its charge next
-- changes while that quantity stays. For the per-day tariffs that is the first day charged per
-- day, which stays put, so that the daily write of a batch changes no indexed column. NULL
-- feenext: never charged, or changed on a day already charged (feeraw NULL).
CREATE INDEX detailbillflow_feenext ON detailbillflow (feenext) WHERE inoutflag = 1 AND nofee = 0 AND NOT feedone;
-- the batches without one: new since the last run, or marked; kept apart so that the run finds
-- them by an index holding only them (NULL is common in the column, and the planner cannot
-- tell that the batches still charged rarely have it)
CREATE INDEX detailbillflow_recount ON detailbillflow (id)
    WHERE inoutflag = 1 AND nofee = 0 AND NOT feedone AND feenext IS NULL;

CREATE OR REPLACE FUNCTION kv_fee_marked() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    NEW.feenext := NULL;
    RETURN NEW;
END $$;
CREATE TRIGGER detailbillflow_feemarked BEFORE UPDATE OF feeraw ON detailbillflow
    FOR EACH ROW WHEN (NEW.feeraw IS NULL AND NEW.feenext IS NOT NULL) EXECUTE FUNCTION kv_fee_marked();

-- The first period start anchor + k·step (k ≥ 0) on or after a day; as kv_period_starts.
CREATE OR REPLACE FUNCTION kv_period_next(p_anchor date, p_n integer, p_months boolean, p_from date)
RETURNS date LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    k integer;
BEGIN
    IF p_from <= p_anchor THEN
        RETURN p_anchor;
    ELSIF NOT p_months THEN
        RETURN p_anchor + ceil((p_from - p_anchor)::numeric / p_n)::integer * p_n;
    END IF;
    k := greatest(0, ((extract(year FROM p_from) - extract(year FROM p_anchor)) * 12
                      + extract(month FROM p_from) - extract(month FROM p_anchor))::integer / p_n - 1);
    WHILE (p_anchor + make_interval(months => k * p_n))::date < p_from LOOP
        k := k + 1;
    END LOOP;
    RETURN (p_anchor + make_interval(months => k * p_n))::date;
END $$;

-- The period of a period tariff in days (or months), as kv_fee_raw counts it.
CREATE OR REPLACE FUNCTION kv_fee_step_n(p_method integer, p_n integer) RETURNS integer LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE p_method WHEN 2 THEN 7 WHEN 3 THEN 1 WHEN 4 THEN 3 ELSE greatest(coalesce(p_n, 0), 1) END
$$;

-- feenext of a batch charged through a day (anchor: storage date plus free days; start: its
-- first chargeable day).
CREATE OR REPLACE FUNCTION kv_fee_next(p_method integer, p_anchor date, p_start date, p_n integer, p_fixed integer,
                                       p_through date)
RETURNS date LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN p_method IN (1, 7) THEN p_start
                WHEN p_method IN (2, 3, 4, 5)
                THEN kv_period_next(p_anchor, kv_fee_step_n(p_method, p_n), p_method IN (3, 4), greatest(p_through + 1, p_start))
                WHEN p_method = 6
                THEN CASE WHEN p_start = p_anchor AND p_through < p_start THEN p_start
                          ELSE greatest(p_start, p_anchor + coalesce(p_fixed, 0)) END
                ELSE 'infinity' END
$$;

-- The last day a charge line of a batch changes when it takes back part of what was charged
-- (p_amt, the batch's new charge, is below jifeiamt): goods that turn out to have left on
-- days already charged. The batch was charged through the later of the last run's day and
-- the end of its last line; when the new charge is already due by then, the line takes back
-- days up to there and charges none after, so it ends there; else it also charges the days
-- since and ends with the run's day.
CREATE OR REPLACE FUNCTION kv_fee_credit_end(d detailbillflow, p_amt numeric, p_lastrun date, p_through date)
RETURNS date LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN o.day < p_through AND kv_fee_due(d, o.day) = p_amt THEN greatest(o.day, d.goodsenddate + 1)
                ELSE p_through END
      FROM (SELECT greatest(p_lastrun, (SELECT max(c.feeto) FROM dbo.clientbillflow c WHERE c.batchid = d.id)) AS day) o
$$;

-- Monthly rent of a package-storage contract: every started month from its begin date through
-- the day (and not past its end date).
CREATE OR REPLACE FUNCTION kv_rent_due(c storebchym, p_through date) RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT round(coalesce(c.zucangprice, 0) * coalesce(c.zucangqty, 0)
                 * kv_period_starts(c.begindate, 1, true, c.begindate, least(p_through, c.enddate)), 2)
$$;

-- The remark of a run's log row, which holds 50 characters: the counts and the amount (p_tail)
-- stay whole, the bill named before them (p_head) is shortened with an ellipsis when the two
-- do not fit.
CREATE OR REPLACE FUNCTION kv_fee_log_text(p_head text, p_tail text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN char_length(p_head || p_tail) <= 50 THEN p_head || p_tail
                WHEN char_length(p_tail) >= 49 THEN left(p_tail, 50)
                ELSE left(p_head, 49 - char_length(p_tail)) || '…' || p_tail END
$$;

-- The run: charges every batch and package contract through a day and logs the run; the log
-- says how it went. The program runs it through yesterday (below); the day is a parameter so
-- that a run can be measured against the one of the day before. It reads only the batches
-- whose charge changes by the day: those on a per-day tariff, those reaching a period start,
-- and those posting changed or formed since their last charge. A batch nothing changed (the
-- quantity in force is still what is in store, feeraw and feenext are kept) continues in
-- closed form from the day it was charged through; any other is worked out by kv_fee_charge.
-- It waits for its locks and a batch or contract another session holds only briefly (one
-- allowance for all its waits, kv_run_begin); the sign-in's settlement (p_settle) waits for
-- none: it charges what it can lock, names the rest in the log and leaves the day open, so
-- that the next sign-in or run charges them (a charge is what is due through the day less what
-- was charged, so a day charged later is charged the same). One that could charge nothing for
-- what others hold gives up whole, naming the first bill held and its holder.
CREATE OR REPLACE FUNCTION kv_fee_run(through date, p_settle boolean) RETURNS void LANGUAGE plpgsql SET jit = off AS $$
DECLARE
    run     bigint;
    c       storebchym;
    due     numeric;
    n       integer := 0;
    amount  numeric := 0;
    started timestamp := clock_timestamp();
    ids     bigint[];
    pre     bigint[];
    vers    text[];
    raws    numeric[];
    per     char(6);
    skipped integer;
    skippedbill text;
    lastrun date;
    bills   text[];
    got     bigint[];
    held    integer := 0;
    heldbill text;
    heldwho text;
    heldx   xid;
    more    integer;
    morebill text;
    kept    text := pg_catalog.current_setting('lock_timeout');
BEGIN
    -- the run's one allowance for waits covers its own locks too (a sign-in's settlement left
    -- open holds them); the settlement took them without waiting before it came here
    IF NOT p_settle THEN
        PERFORM kv_run_begin();
        BEGIN
            PERFORM kv_run_take('feerun');
            PERFORM kv_run_take('stockperiod', 0, true);
        EXCEPTION WHEN lock_not_available THEN
            RAISE EXCEPTION '%', format('冷藏计费没有完成：%s正在进行的%s还没有结束，等待超时，请等其结束后再试',
                                        coalesce(kv_lock_holders('feerun'), kv_lock_holders('stockperiod'), '其他用户'),
                                        CASE WHEN kv_lock_holders('feerun') IS NOT NULL THEN '冷藏计费' ELSE '月末结帐或重算成本' END)
                  USING ERRCODE = '55P03', HINT = 'kv_named';
        END;
    ELSE
        PERFORM kv_lock('feerun');
        PERFORM kv_lock('stockperiod', 0, true);
    END IF;
    run := nextval('dbo.kv_feerun_seq');
    IF coalesce((SELECT status FROM dbo.accinfo WHERE guid = '0001'), 0) <> 1 THEN
        INSERT INTO dbo.lengcangjifeilog VALUES (run::text, started, clock_timestamp(), '帐套未启用', '没有计费');
        IF NOT p_settle THEN
            PERFORM kv_run_end();
        END IF;
        RETURN;
    END IF;
    PERFORM kv_posting_begin();
    per := kv_period();
    lastrun := (SELECT t.through FROM dbo.kv_feerun_through t);
    -- the batches whose charge changes by the day, each found by an index on what changed (never
    -- by walking the stock); what the changed ones are due is worked out first without locks, on
    -- the batches as they are now, each with its row version; posting and un-posting change a
    -- batch's row whenever they change it or its outbound rows, so a batch whose row is the same
    -- version after the locks is due the same
    SELECT coalesce(array_agg(x.id), '{}'), coalesce(array_agg(x.id) FILTER (WHERE x.changed), '{}'),
           coalesce(array_agg(x.ver) FILTER (WHERE x.changed), '{}'), coalesce(array_agg(x.raw) FILTER (WHERE x.changed), '{}')
      INTO ids, pre, vers, raws
      FROM (SELECT d.id, d.xmin::text || d.ctid::text AS ver, kv_fee_charge(d, through) AS raw, true AS changed
              FROM dbo.detailbillflow d
             WHERE inoutflag = 1 AND nofee = 0 AND NOT feedone AND goodsenddate < through AND feenext IS NULL
            UNION ALL
            SELECT d.id, d.xmin::text || d.ctid::text, CASE WHEN k.changed THEN kv_fee_charge(d, through) END, k.changed
              FROM dbo.detailbillflow d
             CROSS JOIN LATERAL (
                   SELECT d.feeraw IS NULL OR d.feeqty IS DISTINCT FROM
                          CASE WHEN d.jijiashuliang = '按板数' THEN coalesce(d.ebanshu, 0) ELSE d.eqty END AS changed) k
             WHERE inoutflag = 1 AND nofee = 0 AND NOT feedone AND goodsenddate < through AND feenext <= through) x;
    -- the batches the run writes, locked in id order as posting locks them; a batch an
    -- un-posting removed meanwhile drops out; one posted or marked meanwhile waits for the next
    -- run, as one posted after this one
    IF NOT p_settle THEN
        -- the batches another session holds (an un-posting left open), each within the allowance
        PERFORM kv_run_lock('detailbillflow', ARRAY(
            SELECT d.ctid FROM dbo.detailbillflow d
             WHERE d.id = ANY (ids) AND d.inoutflag = 1 AND d.nofee = 0 AND NOT d.feedone AND d.goodsenddate < through
               AND (d.feenext <= through OR d.feenext IS NULL)));
        SELECT array_agg(id) INTO ids FROM (
            SELECT id FROM dbo.detailbillflow
             WHERE id = ANY (ids) AND inoutflag = 1 AND nofee = 0 AND NOT feedone AND goodsenddate < through
               AND (feenext <= through OR feenext IS NULL)
             ORDER BY id FOR UPDATE) x;
    ELSE
        -- (a batch a posting holds this moment, too, waits for the next sign-in)
        SELECT coalesce(array_agg(id), '{}') INTO got FROM (
            SELECT id FROM dbo.detailbillflow
             WHERE id = ANY (ids) AND inoutflag = 1 AND nofee = 0 AND NOT feedone AND goodsenddate < through
               AND (feenext <= through OR feenext IS NULL)
             ORDER BY id FOR UPDATE SKIP LOCKED) x;
        -- the first of them by its bill, and the transaction that holds it
        SELECT count(*) OVER (), coalesce(k.name, d.billtable) || coalesce(d.billcode, ''), d.xmax
          INTO held, heldbill, heldx
          FROM dbo.detailbillflow d LEFT JOIN dbo.billkind k ON k.mastertable = d.billtable
         WHERE d.id = ANY (ids) AND NOT d.id = ANY (got) AND d.inoutflag = 1 AND d.nofee = 0 AND NOT d.feedone
           AND d.goodsenddate < through AND (d.feenext <= through OR d.feenext IS NULL)
         ORDER BY 2, d.id LIMIT 1;
        held := coalesce(held, 0);
        IF held > 0 THEN
            heldwho := dbo.kv_row_locker(heldx, 'dbo.detailbillflow'::regclass);
        END IF;
        ids := got;
    END IF;
    -- read in a statement of its own, after the locks: a batch that changed meanwhile is worked
    -- out again from what posting last committed, batches and their outbound rows alike
    WITH due AS MATERIALIZED (
             SELECT d.id, d.ctid AS tid, d.billid, d.billcode, d.billtable, d.clientid, d.goodsid, d.eqty, d.ebanshu,
                    d.danzhong, d.dantiji, d.goodsenddate, d.jifeiamt, d.jifeisuanfa, d.jijiashuliang, d.ndays,
                    d.gudingdays, d.feeqty, a.anchor, b.start, a.qty, b.same,
                    CASE WHEN NOT b.same
                         THEN CASE WHEN p.ver = d.xmin::text || d.ctid::text THEN p.raw ELSE kv_fee_charge(d, through) END
                         WHEN d.jifeisuanfa IN (1, 7)
                         THEN d.feeraw + d.feeqty * greatest(through - greatest(d.goodsenddate, d.feenext - 1), 0)
                                         * a.unit * coalesce(d.unitprice, 0)
                         WHEN d.jifeisuanfa IN (2, 3, 4, 5)
                         THEN d.feeraw + d.feeqty * kv_period_starts(a.anchor, kv_fee_step_n(d.jifeisuanfa, d.ndays),
                                                                     d.jifeisuanfa IN (3, 4), d.feenext, through)
                                         * a.unit * coalesce(d.unitprice, 0)
                         WHEN d.jifeisuanfa = 6
                         THEN d.feeraw
                              -- charged before its first chargeable day and nothing left since:
                              -- what it was charged on is what is in store on that day
                              + CASE WHEN d.goodsenddate < b.start AND b.start = a.anchor
                                     THEN d.feeqty * a.unit * coalesce(d.unitprice, 0) ELSE 0 END
                              + d.feeqty * greatest(through - greatest(d.goodsenddate, b.start - 1,
                                                                       a.anchor + coalesce(d.gudingdays, 0) - 1), 0)
                                * a.unit * coalesce(d.chaoqiprice, 0)
                         ELSE d.feeraw END AS raw
               FROM dbo.detailbillflow d
              CROSS JOIN LATERAL (
                    SELECT d.goodsdate::date + coalesce(d.mianshoudays, 0) AS anchor,
                           CASE WHEN d.jijiashuliang = '按板数' THEN coalesce(d.ebanshu, 0) ELSE d.eqty END AS qty,
                           CASE d.jijiashuliang
                               WHEN '按重量' THEN coalesce(d.danzhong, 0) / CASE WHEN d.zhongliangdanwei = '吨' THEN 1000 ELSE 1 END
                               WHEN '按体积(面积)' THEN coalesce(d.dantiji, 0)
                               ELSE 1 END AS unit) a
              CROSS JOIN LATERAL (
                    SELECT greatest(coalesce(d.jifeifrom, a.anchor), a.anchor) AS start,
                           coalesce(d.feenext IS NOT NULL AND d.feeraw IS NOT NULL AND d.feeqty = a.qty, false) AS same) b
               LEFT JOIN unnest(pre, vers, raws) p (id, ver, raw) ON p.id = d.id
              WHERE d.inoutflag = 1 AND d.nofee = 0 AND NOT d.feedone AND (d.feenext <= through OR d.feenext IS NULL)
                AND d.id = ANY (ids)),
         -- a charge, or the stock it is charged on, that its column cannot hold (from a bill saved
         -- before the limits) is left out and named in the log: it stops no other batch
         amt AS MATERIALIZED (
             SELECT x.*, r.amt,
                    abs(r.amt) < 1e15 AND abs(r.amt - x.jifeiamt) < 1e15 AND abs(x.eqty * coalesce(x.danzhong, 0)) < 1e14
                    AND abs(x.eqty * coalesce(x.dantiji, 0)) < 1e13 AS fits,
                    -- the last day the line changes: a credit-back ends with the days it takes back
                    CASE WHEN r.amt < x.jifeiamt
                         THEN (SELECT kv_fee_credit_end(f, r.amt, lastrun, through) FROM dbo.detailbillflow f WHERE f.ctid = x.tid)
                         ELSE through END AS upto
               FROM due x CROSS JOIN LATERAL (SELECT round(greatest(x.raw, 0), 2) AS amt) r),
         charge AS (
             INSERT INTO dbo.clientbillflow (yyyymm, billdate, billtype, billid, billcode, billtable, clientid, clientflag,
                                         inamount, memo, batchid, goodsid, eqty, ebanshu, ezongzhong, ezongtiji,
                                         feefrom, feeto, runid)
             SELECT per, through, 301, x.billid, x.billcode, x.billtable, x.clientid, 1, x.amt - x.jifeiamt,
                    '冷藏费 ' || to_char(x.goodsenddate + 1, 'YYYY-MM-DD') || '～' || to_char(x.upto, 'YYYY-MM-DD'),
                    x.id, x.goodsid, x.eqty, x.ebanshu, round(x.eqty * coalesce(x.danzhong, 0), 3),
                    round(x.eqty * coalesce(x.dantiji, 0), 4), x.goodsenddate + 1, x.upto, run
               FROM amt x WHERE x.fits AND x.amt <> x.jifeiamt
             RETURNING inamount),
         mark AS (
             UPDATE dbo.detailbillflow t
                SET goodsenddate = through, jifeiamt = x.amt, feeraw = x.raw,
                    feenext = kv_fee_next(x.jifeisuanfa, x.anchor, x.start, x.ndays, x.gudingdays, through),
                    feeqty = CASE WHEN x.same THEN x.feeqty
                                  ELSE x.qty + coalesce((SELECT sum(CASE WHEN x.jijiashuliang = '按板数' THEN coalesce(o.banshu, 0)
                                                                         ELSE o.outqty END)
                                                           FROM dbo.detailbillflow o
                                                          WHERE o.inoutflag = -1 AND o.batchrefid = x.id::text
                                                            AND o.billdate > through), 0) END,
                    feedone = (x.eqty = 0 AND NOT EXISTS (SELECT 1 FROM dbo.detailbillflow o
                                                           WHERE o.inoutflag = -1 AND o.batchrefid = x.id::text
                                                             AND o.billdate > through))
               FROM amt x WHERE t.ctid = x.tid AND x.fits)
    SELECT (SELECT count(*) FROM charge), (SELECT coalesce(sum(inamount), 0) FROM charge),
           (SELECT count(*) FROM amt WHERE NOT fits),
           (SELECT coalesce(k.name, x.billtable) || coalesce(x.billcode, '') FROM amt x
              LEFT JOIN dbo.billkind k ON k.mastertable = x.billtable WHERE NOT x.fits ORDER BY x.id LIMIT 1)
      INTO n, amount, skipped, skippedbill;
    IF NOT p_settle THEN
        PERFORM kv_run_lock('storebchym', ARRAY(
            SELECT h.ctid FROM dbo.storebchym h WHERE h.flagpost = 1 AND h.begindate IS NOT NULL AND h.begindate <= through));
        SELECT array_agg(billid) INTO bills FROM (
            SELECT billid FROM dbo.storebchym
             WHERE flagpost = 1 AND begindate IS NOT NULL AND begindate <= through ORDER BY billid FOR UPDATE) x;
    ELSE
        SELECT coalesce(array_agg(billid), '{}') INTO bills FROM (
            SELECT billid FROM dbo.storebchym
             WHERE flagpost = 1 AND begindate IS NOT NULL AND begindate <= through ORDER BY billid FOR UPDATE SKIP LOCKED) x;
        SELECT count(*) OVER (), '包仓合约' || coalesce(h.code, ''), h.xmax INTO more, morebill, heldx
          FROM dbo.storebchym h
         WHERE h.flagpost = 1 AND h.begindate IS NOT NULL AND h.begindate <= through AND NOT h.billid = ANY (bills)
         ORDER BY 2, h.billid LIMIT 1;
        IF coalesce(more, 0) > 0 THEN
            IF heldbill IS NULL THEN
                heldbill := morebill;
                heldwho := dbo.kv_row_locker(heldx, 'dbo.storebchym'::regclass);
            END IF;
            held := held + more;
        END IF;
    END IF;
    FOR c IN SELECT * FROM dbo.storebchym WHERE billid = ANY (bills) ORDER BY billid LOOP
        due := kv_rent_due(c, through);
        IF abs(due) >= 1e15 THEN
            skipped := skipped + 1;
            skippedbill := coalesce(skippedbill, '包仓合约' || coalesce(c.code, ''));
        ELSIF due <> coalesce(c.jifeiamt, 0) THEN
            INSERT INTO dbo.clientbillflow (yyyymm, billdate, billtype, billid, billcode, billtable, clientid, clientflag,
                                        inamount, memo, feeto, runid)
            VALUES (kv_period(), through, 302, c.billid, c.code, 'storebchym', c.clientid, 1,
                    due - coalesce(c.jifeiamt, 0), '包仓租金', through, run);
            UPDATE dbo.storebchym SET jifeiamt = due WHERE billid = c.billid;
            n := n + 1;
            amount := amount + due - coalesce(c.jifeiamt, 0);
        END IF;
    END LOOP;
    -- a settlement that could charge nothing for what others hold did nothing: undone (the
    -- caller answers it as not done), naming the bill and who holds it
    IF p_settle AND held > 0 AND n = 0 THEN
        RAISE EXCEPTION '%', format('冷藏计费没有完成：%s%s正被%s使用，请等其结束后再试', heldbill,
                                    CASE WHEN held > 1 THEN format('等%s笔', held) ELSE '' END, coalesce(heldwho, '其他会话'))
              USING ERRCODE = '55P03', HINT = 'kv_named';
    END IF;
    IF held = 0 THEN
        INSERT INTO dbo.kv_feerun_through AS t VALUES (true, through)
            ON CONFLICT (one) DO UPDATE SET through = greatest(t.through, EXCLUDED.through);
    END IF;
    -- the day's charges and postings appended a row per client and month to the monthly
    -- totals: merged once a day, under the run's lock
    IF NOT p_settle THEN
        PERFORM kv_run_wait();
    END IF;
    PERFORM kv_partymonth_compact();
    PERFORM kv_posting_end();
    IF held > 0 THEN
        INSERT INTO dbo.lengcangjifeilog VALUES (run::text, started, clock_timestamp(), '部分单据未计费',
                                             kv_fee_log_text('未计费：' || heldbill, '等' || held || '笔正被其他会话使用；计费' || n
                                                             || '笔，金额' || to_char(amount, 'FM999,999,999,999,990.00')));
    ELSIF skipped = 0 THEN
        INSERT INTO dbo.lengcangjifeilog VALUES (run::text, started, clock_timestamp(), '执行成功',
                                             kv_fee_log_text('', '计费' || n || '笔，金额' || to_char(amount, 'FM999,999,999,999,990.00')));
    ELSE
        INSERT INTO dbo.lengcangjifeilog VALUES (run::text, started, clock_timestamp(), '部分单据未计费',
                                             kv_fee_log_text('未计费：' || skippedbill, '等' || skipped || '笔超出上限；计费' || n
                                                             || '笔，金额' || to_char(amount, 'FM999,999,999,999,990.00')));
    END IF;
    IF p_settle THEN
        PERFORM pg_catalog.set_config('lock_timeout', kept, true);
    ELSE
        PERFORM kv_run_end();
    END IF;
END $$;

-- The run through a day, waiting briefly for the rows it charges.
CREATE OR REPLACE FUNCTION kv_fee_run(through date) RETURNS void LANGUAGE sql AS $$
    SELECT kv_fee_run(through, false)
$$;

-- The batch a run most likely could not work with when it failed on a value (a date its free
-- days move past the calendar, a figure past its column): the one with the largest figures
-- among those the run charges, named by its bill.
CREATE OR REPLACE FUNCTION kv_feerun_culprit() RETURNS text LANGUAGE sql STABLE AS $$
    SELECT coalesce(k.name, d.billtable) || coalesce(d.billcode, '') || '（货品' || kv_goods_label(d.goodsid) || '）'
      FROM dbo.detailbillflow d LEFT JOIN dbo.billkind k ON k.mastertable = d.billtable
     WHERE d.inoutflag = 1 AND d.nofee = 0 AND NOT d.feedone
     ORDER BY greatest(abs(d.inqty) / 1e15, abs(d.inqty * coalesce(d.danzhong, 0)) / 1e12,
                       abs(d.inqty * coalesce(d.dantiji, 0)) / 1e12, abs(coalesce(d.banshu, 0)) / 1e15,
                       greatest(abs(coalesce(d.unitprice, 0)), abs(coalesce(d.chaoqiprice, 0))) / 1e9,
                       greatest(abs(coalesce(d.ndays, 0)), abs(coalesce(d.gudingdays, 0)),
                                abs(coalesce(d.mianshoudays, 0))) / 36500.0) DESC, d.id
     LIMIT 1
$$;

-- The run through a day for the server's functions below: a run that meets a value it cannot
-- work with ends with a message naming the bill, never with the server's own words alone, and
-- so does one that gave up waiting for a row (the settlement's, which waits for none, leaves
-- that to its caller).
DROP FUNCTION IF EXISTS kv_fee_run_named(date);
CREATE OR REPLACE FUNCTION kv_fee_run_named(through date, p_settle boolean DEFAULT false) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    msg    text;
    detail text;
    ctx    text;
BEGIN
    PERFORM kv_fee_run(through, p_settle);
EXCEPTION
    WHEN data_exception THEN
        GET STACKED DIAGNOSTICS msg = MESSAGE_TEXT, detail = PG_EXCEPTION_DETAIL;
        RAISE EXCEPTION '%', format('冷藏计费没有完成：单据%s的数值超出了计费能处理的范围，请检查并改正该单据后再计费',
                                    coalesce(kv_feerun_culprit(), ''))
              USING ERRCODE = 'KV001', DETAIL = concat_ws(' ', msg, detail);
    WHEN lock_not_available THEN
        GET STACKED DIAGNOSTICS ctx = PG_EXCEPTION_CONTEXT, detail = PG_EXCEPTION_HINT;
        IF p_settle OR detail = 'kv_named' THEN
            RAISE;
        END IF;
        RAISE EXCEPTION '%', kv_row_held('冷藏计费', ctx) USING ERRCODE = '55P03';
END $$;

-- Whether a run through the day has anything left to charge: the account set is started and
-- the days up to it are not charged yet.
CREATE OR REPLACE FUNCTION kv_fee_run_due(through date) RETURNS boolean LANGUAGE sql STABLE AS $$
    SELECT coalesce((SELECT status FROM dbo.accinfo WHERE guid = '0001'), 0) = 1
           AND coalesce((SELECT t.through FROM dbo.kv_feerun_through t), '-infinity') < through
$$;

-- (Replaces the start-up placeholder.) The daily settlement through yesterday: the server's
-- own work, which every sign-in starts whoever the operator (the right 执行冷藏计费 gates the
-- window's run, below). It charges each day once and keeps no sign-in waiting: with the days
-- through yesterday charged (or the account set not started) it takes no lock and writes
-- nothing, and while another run holds the fee run's lock (another sign-in's, the window's,
-- a month-end's period lock) it leaves the days to that one (or to the next sign-in) at once.
-- So what a login alone makes it write is one run a day, with its log row (more only while
-- another session holds a batch or contract: the day stays open for the next sign-in). It
-- waits for no row either: it charges the batches and contracts it can lock at once, and
-- gives the whole run up (the next sign-in runs it) should anything else keep it waiting, or
-- should the rows it could lock come to no charge at all. It answers 1 when it ran (the run's
-- log line) or had nothing to do, and 0 with the reason when it gave up: it then wrote
-- nothing, and the caller rolls back, so that a lost answer is never taken for a run done.
DROP FUNCTION IF EXISTS lengcangjiesuanroot();
CREATE OR REPLACE FUNCTION lengcangjiesuanroot() RETURNS TABLE (issuccess integer, returnstring varchar)
LANGUAGE plpgsql AS $$
DECLARE
    through date := current_date - 1;
    kept    text := pg_catalog.current_setting('lock_timeout');
    msg     text;
    hint    text;
    ctx     text;
BEGIN
    PERFORM kv_require_login();
    issuccess := 1;
    returnstring := '';
    IF NOT kv_fee_run_due(through) THEN
        RETURN NEXT;
        RETURN;
    END IF;
    IF NOT kv_lock('feerun', 0, false, false) OR NOT kv_lock('stockperiod', 0, true, false) THEN
        RETURN NEXT;
        RETURN;
    END IF;
    -- (a run that committed while this one looked has charged the days)
    IF kv_fee_run_due(through) THEN
        BEGIN
            PERFORM kv_row_wait(1);
            PERFORM kv_fee_run_named(through, true);
            returnstring := (SELECT l.zhuangtai || '：' || l.remark FROM dbo.lengcangjifeilog l
                              WHERE l.id = currval('dbo.kv_feerun_seq')::text);
        EXCEPTION WHEN lock_not_available THEN
            -- the run is undone; the days stay for the next sign-in
            GET STACKED DIAGNOSTICS msg = MESSAGE_TEXT, hint = PG_EXCEPTION_HINT, ctx = PG_EXCEPTION_CONTEXT;
            issuccess := 0;
            returnstring := CASE WHEN hint = 'kv_named' THEN msg ELSE kv_row_held('冷藏计费', ctx) END;
        END;
        PERFORM pg_catalog.set_config('lock_timeout', kept, true);
    END IF;
    RETURN NEXT;
END $$;

-- The manual run of the fee-run window (执行冷藏计费, its right): the run through yesterday,
-- whatever ran before (bills entered since with earlier dates get their days), waiting for a
-- run under way; it answers what it charged (the log row it wrote: this session's run number),
-- so that the window can say it.
CREATE OR REPLACE FUNCTION kv_fee_run_report() RETURNS TABLE (zhuangtai varchar, remark varchar)
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM kv_require_right('feerun', 'stock');
    PERFORM kv_fee_run_named(current_date - 1);
    RETURN QUERY SELECT l.zhuangtai, l.remark FROM dbo.lengcangjifeilog l
                  WHERE l.id = currval('dbo.kv_feerun_seq')::text;
END $$;
