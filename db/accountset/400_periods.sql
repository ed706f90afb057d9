-- Period work of the stock side: starting the stock account set, the cost recalculation,
-- closing a stock month and reopening it. The runs take one lock, so two workstations running
-- them at once run one after the other.

-- The stock period runs' lock, where their one allowance for every wait starts
-- (037_rowwaits.sql): a save, posting or fee run left open holds it shared, and every posting
-- after a run that waited for it would wait behind the run. The run puts the caller's lock
-- time-out back when it ends (kv_run_end).
CREATE OR REPLACE FUNCTION kv_period_lock() RETURNS void LANGUAGE sql AS $$
    SELECT dbo.kv_run_begin();
    SELECT dbo.kv_run_take('stockperiod');
$$;

-- Run at every start of the program; nothing to bring up to date in this version. (Replaces the
-- start-up placeholder.)
CREATE OR REPLACE FUNCTION update_data() RETURNS void LANGUAGE plpgsql AS $$
BEGIN
END $$;

-- The bills of the open period (or earlier) that are not posted and keep the month from being
-- closed.
CREATE OR REPLACE FUNCTION get_curr_yyyymm_flagpost()
RETURNS TABLE (code varchar, billdate date, billid varchar, billtype integer, mastertable varchar, billname varchar)
LANGUAGE plpgsql STABLE AS $$
DECLARE
    k billkind;
BEGIN
    FOR k IN SELECT * FROM dbo.billkind WHERE closecheck ORDER BY mastertable LOOP
        RETURN QUERY EXECUTE format(
            'SELECT code, billdate, billid, billtype, %L::varchar, %L::varchar FROM dbo.%I
              WHERE flagpost = 0 AND yyyymm <= $1 ORDER BY billdate, code',
            k.mastertable, k.name, k.mastertable) USING kv_period();
    END LOOP;
END $$;

-- Starts the stock account set at a period: the opening-stock bills must all be posted; their
-- stock becomes the closing stock of the month before the start.
CREATE OR REPLACE FUNCTION sm_data_start(p_start_yyyymm text, p_start_yyyymmdd timestamp DEFAULT NULL,
                                         p_issuccess integer DEFAULT 0)
RETURNS TABLE (issuccess integer, returnstring varchar) LANGUAGE plpgsql AS $$
DECLARE
    p   text := trim(coalesce(p_start_yyyymm, ''));
    p0  char(6);
    ctx text;
BEGIN
    IF NOT kv_admin_session() THEN
        RAISE EXCEPTION '只有系统管理员才能启用帐套' USING ERRCODE = '42501';
    END IF;
    PERFORM kv_period_lock();
    -- the openings' writers hold the settings row FOR SHARE (245_openingbalances.sql): the start
    -- waits for them, within the run's allowance, and then reads what they committed
    PERFORM kv_run_lock('accinfo', ARRAY(SELECT a.ctid FROM dbo.accinfo a WHERE a.guid = '0001'));
    issuccess := 0;
    IF p !~ '^[0-9]{4}(0[1-9]|1[0-2])$' THEN
        returnstring := '启用期间不正确';
    ELSIF (SELECT status FROM dbo.accinfo WHERE guid = '0001') = 1 THEN
        returnstring := '帐套已经启用';
    ELSIF EXISTS (SELECT 1 FROM dbo.viewbill WHERE flagpost = 0) THEN
        returnstring := '库存初始化单据有未记帐的，不能启用帐套';
    ELSE
      -- a sum of the opening bills' stock past its column changes nothing and names the bill
      BEGIN
        p0 := kv_prev_period(p);
        PERFORM kv_run_lock('storecshm', ARRAY(SELECT c.ctid FROM dbo.storecshm c WHERE c.flagpost = 1), 'NO KEY UPDATE');
        PERFORM kv_posting_begin();
        UPDATE dbo.detailbillflow SET yyyymm = p0;
        UPDATE dbo.storecshm SET postyyyymm = p0 WHERE flagpost = 1;
        PERFORM kv_drop_temp('kv_start_balance');
        CREATE TEMP TABLE kv_start_balance ON COMMIT DROP AS
        SELECT storeid, goodsid, clientid, sum(minqty) AS mi, sum(inqty) AS qi, sum(inamount) AS ai,
               sum(moutqty) AS mo, sum(outqty) AS qo, sum(outamount) AS ao
          FROM dbo.storebalance GROUP BY storeid, goodsid, clientid;
        DELETE FROM dbo.storebalance;
        INSERT INTO dbo.storebalance (yyyymm, storeid, goodsid, clientid, minqty, inqty, inamount, moutqty, outqty, outamount,
                                  meqty, eqty, eamount)
        SELECT p0, storeid, goodsid, clientid, mi, qi, ai, mo, qo, ao, mi - mo, qi - qo, ai - ao FROM pg_temp.kv_start_balance;
        INSERT INTO dbo.storebalance (yyyymm, storeid, goodsid, clientid, mbqty, bqty, bamount, meqty, eqty, eamount)
        SELECT p, storeid, goodsid, clientid, meqty, eqty, eamount, meqty, eqty, eamount
          FROM dbo.storebalance WHERE yyyymm = p0 AND (meqty <> 0 OR eqty <> 0 OR eamount <> 0);
        INSERT INTO dbo.stockperiod (yyyymm) VALUES (p0) ON CONFLICT DO NOTHING;
        UPDATE dbo.accoptions SET optionvalue = p WHERE optionname = 'YYYYMM';
        INSERT INTO dbo.accoptions (optionname, optionvalue, memo) VALUES ('STARTYYYYMM', p, '进销存启用期间')
        ON CONFLICT (optionname) DO UPDATE SET optionvalue = excluded.optionvalue;
        UPDATE dbo.accinfo SET status = 1, startdate = coalesce(p_start_yyyymmdd::date, to_date(p, 'YYYYMM')) WHERE guid = '0001';
        PERFORM kv_posting_end();
        issuccess := 1;
        returnstring := '启用帐套成功';
      EXCEPTION WHEN data_exception THEN
        issuccess := 0;
        returnstring := kv_period_failed(NULL, '启用帐套');
      WHEN lock_not_available THEN
        GET STACKED DIAGNOSTICS ctx = PG_EXCEPTION_CONTEXT;
        issuccess := 0;
        returnstring := kv_row_held('启用帐套', ctx);
      END;
    END IF;
    PERFORM kv_run_end();
    RETURN NEXT;
EXCEPTION WHEN lock_not_available THEN
    GET STACKED DIAGNOSTICS ctx = PG_EXCEPTION_CONTEXT;
    issuccess := 0;
    returnstring := kv_row_held('启用帐套', ctx);
    RETURN NEXT;
END $$;

-- The cost of an issue taken from a running stock of bq pieces, bw weight and ba amount: moving
-- weighted average, or the month's average (avgw per weight, avgq per piece) for goods costed
-- that way (3); taking all that is left takes all its amount.
CREATE OR REPLACE FUNCTION kv_issue_cost(bq numeric, bw numeric, ba numeric, method integer, avgw numeric,
                                         avgq numeric, outqty numeric, outquantity numeric)
RETURNS numeric LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN method = 3 THEN round(coalesce(CASE WHEN outquantity > 0 THEN avgw * outquantity
                                                          ELSE avgq * outqty END, 0), 2)
                WHEN outquantity >= bw AND outqty >= bq THEN ba
                WHEN bw > 0 AND outquantity > 0 THEN round(ba * outquantity / bw, 2)
                WHEN bq > 0 THEN round(ba * outqty / bq, 2)
                ELSE 0 END
$$;

-- Makes room for a scratch temporary table of a server function: drops the one of this name
-- that an earlier step of the same function left, and refuses one the calling session made
-- (run as the owner, a function must never read or write a table the caller prepared).
CREATE OR REPLACE FUNCTION kv_drop_temp(p_name text) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    t regclass := to_regclass('pg_temp.' || quote_ident(p_name));
BEGIN
    IF t IS NOT NULL THEN
        IF (SELECT c.relowner FROM pg_catalog.pg_class c WHERE c.oid = t)
           <> (SELECT r.oid FROM pg_catalog.pg_roles r WHERE r.rolname = current_user) THEN
            RAISE EXCEPTION '会话中已有同名的临时表%，请重新连接后再试', p_name USING ERRCODE = '42501';
        END IF;
        EXECUTE format('DROP TABLE pg_temp.%I', p_name);
    END IF;
END $$;

-- The places of the lines of a bill kind whose cost the recalculation changes.
CREATE OR REPLACE FUNCTION kv_recalc_line_rows(k billkind) RETURNS tid[] LANGUAGE plpgsql AS $$
DECLARE
    r tid[];
BEGIN
    EXECUTE format('SELECT coalesce(array_agg(d.ctid), ''{}'') FROM dbo.%I d JOIN pg_temp.kv_recalc_lines s
                     ON s.billtable = $1 AND d.itemno = s.itemno AND d.cbamt IS DISTINCT FROM s.amt', k.linestable)
       INTO r USING k.mastertable;
    RETURN r;
END $$;

-- Recalculates the cost of every issue of a period, from the period's opening stock (the
-- closing stock of the last closed month) and its receipts, in posting order per store, goods
-- and owner. A transfer's receipt carries the cost of its issue. Writes the period's balances
-- and the cost of the bill lines. Set-based: the period's flows are numbered per store, goods
-- and owner, one recursive statement carries the running stock along each of them, and one
-- statement each writes the changed rows and the balances.
CREATE OR REPLACE FUNCTION kv_recalc(p char(6)) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    k      billkind;
    pass   integer := 0;
BEGIN
    PERFORM kv_posting_begin();
    LOOP
        pass := pass + 1;
        PERFORM kv_drop_temp('kv_recalc_rows');
        -- a transfer's receipt takes its issue's cost as the issue stands now
        CREATE TEMP TABLE kv_recalc_rows ON COMMIT DROP AS
        SELECT f.id, f.storeid, f.goodsid, f.clientid, f.inoutflag, f.inqty, f.inquantity, f.inamount,
               f.outqty, f.outquantity, f.outamount, f.srcflowid, coalesce(g.inf_costingtypeid, 1) AS method,
               CASE WHEN f.srcflowid IS NOT NULL THEN s.outamount ELSE f.inamount END AS inamt,
               dense_rank() OVER (ORDER BY f.storeid, f.goodsid, f.clientid) AS grp,
               row_number() OVER (PARTITION BY f.storeid, f.goodsid, f.clientid ORDER BY f.id) AS rn,
               coalesce(b.mbqty, 0) AS bq0, coalesce(b.bqty, 0) AS bw0, coalesce(b.bamount, 0) AS ba0,
               (coalesce(b.bamount, 0) + sum(f.inamount) OVER w) / nullif(coalesce(b.bqty, 0) + sum(f.inquantity) OVER w, 0) AS avgw,
               (coalesce(b.bamount, 0) + sum(f.inamount) OVER w) / nullif(coalesce(b.mbqty, 0) + sum(f.inqty) OVER w, 0) AS avgq
          FROM dbo.detailbillflow f
          LEFT JOIN dbo.goods g ON g.goodsid = f.goodsid
          LEFT JOIN dbo.detailbillflow s ON s.id = f.srcflowid
          LEFT JOIN dbo.storebalance b ON b.yyyymm = p AND b.storeid = f.storeid AND b.goodsid = f.goodsid
                                  AND b.clientid = f.clientid
         WHERE f.yyyymm = p
        WINDOW w AS (PARTITION BY f.storeid, f.goodsid, f.clientid);
        CREATE UNIQUE INDEX ON pg_temp.kv_recalc_rows (grp, rn);
        ANALYZE pg_temp.kv_recalc_rows;

        PERFORM kv_drop_temp('kv_recalc_cost');
        CREATE TEMP TABLE kv_recalc_cost ON COMMIT DROP AS
        WITH RECURSIVE run AS (
            SELECT r.grp, r.rn, r.id, a.amt,
                   r.bq0 + CASE WHEN r.inoutflag = 1 THEN r.inqty ELSE -r.outqty END AS bq,
                   r.bw0 + CASE WHEN r.inoutflag = 1 THEN r.inquantity ELSE -r.outquantity END AS bw,
                   r.ba0 + CASE WHEN r.inoutflag = 1 THEN a.amt ELSE -a.amt END AS ba
              FROM pg_temp.kv_recalc_rows r
             CROSS JOIN LATERAL (SELECT CASE WHEN r.inoutflag = 1 THEN r.inamt
                                             ELSE kv_issue_cost(r.bq0, r.bw0, r.ba0, r.method, r.avgw, r.avgq,
                                                                r.outqty, r.outquantity) END AS amt) a
             WHERE r.rn = 1
            UNION ALL
            SELECT r.grp, r.rn, r.id, a.amt,
                   x.bq + CASE WHEN r.inoutflag = 1 THEN r.inqty ELSE -r.outqty END,
                   x.bw + CASE WHEN r.inoutflag = 1 THEN r.inquantity ELSE -r.outquantity END,
                   x.ba + CASE WHEN r.inoutflag = 1 THEN a.amt ELSE -a.amt END
              FROM run x
              JOIN pg_temp.kv_recalc_rows r ON r.grp = x.grp AND r.rn = x.rn + 1
             CROSS JOIN LATERAL (SELECT CASE WHEN r.inoutflag = 1 THEN r.inamt
                                             ELSE kv_issue_cost(x.bq, x.bw, x.ba, r.method, r.avgw, r.avgq,
                                                                r.outqty, r.outquantity) END AS amt) a)
        SELECT r.*, run.amt FROM run JOIN pg_temp.kv_recalc_rows r ON r.grp = run.grp AND r.rn = run.rn;

        UPDATE dbo.detailbillflow f
           SET inamount = c.amt,
               inprice = CASE WHEN f.inquantity > 0 THEN round(c.amt / f.inquantity, 6)
                              WHEN f.inqty > 0 THEN round(c.amt / f.inqty, 6) END
          FROM pg_temp.kv_recalc_cost c
         WHERE f.id = c.id AND c.inoutflag = 1 AND c.srcflowid IS NOT NULL AND c.amt IS DISTINCT FROM c.inamount;
        UPDATE dbo.detailbillflow f
           SET outamount = c.amt,
               outprice = CASE WHEN f.outquantity > 0 THEN round(c.amt / f.outquantity, 6)
                               WHEN f.outqty > 0 THEN round(c.amt / f.outqty, 6) END
          FROM pg_temp.kv_recalc_cost c
         WHERE f.id = c.id AND c.inoutflag <> 1 AND c.amt IS DISTINCT FROM c.outamount;

        -- the receipts and issues of each store, goods and owner into its balance
        INSERT INTO dbo.storebalance AS b (yyyymm, storeid, goodsid, clientid, minqty, inqty, inamount, moutqty, outqty,
                                       outamount, meqty, eqty, eamount)
        SELECT p, storeid, goodsid, clientid, mi, qi, ai, mo, qo, ao, mi - mo, qi - qo, ai - ao
          FROM (SELECT storeid, goodsid, clientid,
                       coalesce(sum(inqty) FILTER (WHERE inoutflag = 1), 0) AS mi,
                       coalesce(sum(inquantity) FILTER (WHERE inoutflag = 1), 0) AS qi,
                       coalesce(sum(amt) FILTER (WHERE inoutflag = 1), 0) AS ai,
                       coalesce(sum(outqty) FILTER (WHERE inoutflag <> 1), 0) AS mo,
                       coalesce(sum(outquantity) FILTER (WHERE inoutflag <> 1), 0) AS qo,
                       coalesce(sum(amt) FILTER (WHERE inoutflag <> 1), 0) AS ao
                  FROM pg_temp.kv_recalc_cost
                 WHERE storeid IS NOT NULL AND clientid IS NOT NULL
                 GROUP BY storeid, goodsid, clientid) s
         ORDER BY storeid, goodsid, clientid
        ON CONFLICT (yyyymm, storeid, goodsid, clientid) DO UPDATE SET
            minqty = excluded.minqty, inqty = excluded.inqty, inamount = excluded.inamount,
            moutqty = excluded.moutqty, outqty = excluded.outqty, outamount = excluded.outamount,
            meqty = b.mbqty + excluded.minqty - excluded.moutqty, eqty = b.bqty + excluded.inqty - excluded.outqty,
            eamount = b.bamount + excluded.inamount - excluded.outamount;
        -- a transfer received before its issue was recosted takes another pass
        EXIT WHEN pass >= 20 OR NOT EXISTS (
            SELECT 1 FROM dbo.detailbillflow i JOIN dbo.detailbillflow o ON o.id = i.srcflowid
             WHERE i.yyyymm = p AND i.inamount <> o.outamount);
    END LOOP;
    PERFORM kv_drop_temp('kv_recalc_rows');
    PERFORM kv_drop_temp('kv_recalc_cost');
    -- the cost of each issuing line, read in one pass over the period's issues
    PERFORM kv_drop_temp('kv_recalc_lines');
    CREATE TEMP TABLE kv_recalc_lines ON COMMIT DROP AS
    SELECT billtable, itemno, sum(outamount) AS amt, sum(outquantity) AS w FROM dbo.detailbillflow
     WHERE yyyymm = p AND inoutflag = -1 GROUP BY billtable, itemno;
    FOR k IN SELECT * FROM dbo.billkind
              WHERE mastertable IN (SELECT DISTINCT billtable FROM pg_temp.kv_recalc_lines)
                AND linestable IN (SELECT table_name FROM information_schema.columns
                                    WHERE table_schema = 'dbo' AND column_name = 'cbamt') LOOP
        -- a workstation may hold lines: each is waited for within the run's allowance, never the
        -- statement's wait for one after another
        PERFORM kv_run_lock(k.linestable, kv_recalc_line_rows(k), 'NO KEY UPDATE');
        EXECUTE format(
            'UPDATE dbo.%I d SET cbamt = s.amt, aprice = kv_line_costprice(d.quantity, s.amt, s.w)
               FROM pg_temp.kv_recalc_lines s
              WHERE s.billtable = $1 AND d.itemno = s.itemno AND d.cbamt IS DISTINCT FROM s.amt', k.linestable)
          USING k.mastertable;
    END LOOP;
    DROP TABLE pg_temp.kv_recalc_lines;
    UPDATE dbo.detailbillflow SET caculateflag = 1 WHERE yyyymm = p AND caculateflag = 0;
    PERFORM kv_posting_end();
END $$;

DROP FUNCTION IF EXISTS kv_recalc_flush(char, text, numeric, numeric, numeric, numeric, numeric, numeric);

-- The bill a period run most likely could not work with when it failed on a value (a figure
-- past its column, a cost price of a weight next to nothing): the flow of the period (of every
-- period: NULL) with the largest figures for their columns, named by its bill.
CREATE OR REPLACE FUNCTION kv_period_culprit(p char(6)) RETURNS text LANGUAGE sql STABLE AS $$
    SELECT coalesce(k.name, d.billtable) || coalesce(d.billcode, '') || '（货品' || kv_goods_label(d.goodsid) || '）'
      FROM dbo.detailbillflow d LEFT JOIN dbo.billkind k ON k.mastertable = d.billtable
     WHERE d.yyyymm = p OR p IS NULL
     ORDER BY greatest(abs(d.inqty) / 1e15, abs(d.outqty) / 1e15, abs(d.inquantity) / 1e15, abs(d.outquantity) / 1e15,
                       abs(d.inamount) / 1e16, abs(d.outamount) / 1e16,
                       abs(d.inamount) / greatest(abs(d.inquantity), abs(d.inqty), 0.001) / 1e12,
                       abs(d.outamount) / greatest(abs(d.outquantity), abs(d.outqty), 0.001) / 1e12) DESC, d.id
     LIMIT 1
$$;

-- What a period run answers when it met a value it cannot work with: the run, the bill, and
-- that nothing was changed.
CREATE OR REPLACE FUNCTION kv_period_failed(p char(6), p_run text) RETURNS text LANGUAGE sql STABLE AS $$
    SELECT left(format('%s没有完成：单据%s的数值超出了能处理的范围，请检查并改正该单据', p_run,
                       coalesce(dbo.kv_period_culprit(p), '')), 200)
$$;

-- The cost recalculation of the open period: @flagreturn 2 when done.
CREATE OR REPLACE FUNCTION store_calculate_aprice(p_curr_yyyymm text)
RETURNS TABLE (flagreturn integer, returnstring varchar) LANGUAGE plpgsql AS $$
DECLARE
    ctx text;
BEGIN
    PERFORM kv_require_right('recalc', 'stock');
    PERFORM kv_period_lock();
    IF trim(coalesce(p_curr_yyyymm, '')) <> kv_period() THEN
        flagreturn := 0;
        returnstring := '只能重算当前会计期间' || kv_period() || '的成本';
    ELSE
        BEGIN
            PERFORM kv_recalc(kv_period());
            flagreturn := 2;
            returnstring := '重算本期成本完毕';
        EXCEPTION
            WHEN data_exception THEN
                flagreturn := 0;
                returnstring := kv_period_failed(kv_period(), '重算本期成本');
            WHEN lock_not_available THEN
                GET STACKED DIAGNOSTICS ctx = PG_EXCEPTION_CONTEXT;
                flagreturn := 0;
                returnstring := kv_row_held('重算本期成本', ctx);
        END;
    END IF;
    PERFORM kv_run_end();
    RETURN NEXT;
EXCEPTION WHEN lock_not_available THEN
    GET STACKED DIAGNOSTICS ctx = PG_EXCEPTION_CONTEXT;
    flagreturn := 0;
    returnstring := kv_row_held('重算本期成本', ctx);
    RETURN NEXT;
END $$;

-- Month-end closing: every bill of the period posted, the cost recalculated, the period's
-- closing stock carried into the next period, which becomes the open one.
CREATE OR REPLACE FUNCTION sm_datatonext(p_current_yyyymm text, p_issuccess integer DEFAULT 0)
RETURNS TABLE (issuccess integer, returnstring varchar) LANGUAGE plpgsql AS $$
DECLARE
    p    char(6);
    nxt  char(6);
    open_ record;
    ctx  text;
BEGIN
    PERFORM kv_require_right('close', 'stock');
    PERFORM kv_period_lock();
    p := kv_period();
    nxt := kv_next_period(p);
    issuccess := 0;
    SELECT * INTO open_ FROM get_curr_yyyymm_flagpost() LIMIT 1;
    IF trim(coalesce(p_current_yyyymm, '')) <> p THEN
        returnstring := '当前会计期间是' || p || '，不能结帐';
    ELSIF coalesce((SELECT status FROM dbo.accinfo WHERE guid = '0001'), 0) <> 1 THEN
        returnstring := '帐套未启用，不能做月结';
    ELSIF open_.code IS NOT NULL OR open_.billid IS NOT NULL THEN
        returnstring := '本会计期间还有未记帐的单据' || coalesce(open_.code, '') || '，现在不能结帐';
    ELSE
      BEGIN
        PERFORM kv_recalc(p);
        INSERT INTO dbo.storebalance (yyyymm, storeid, goodsid, clientid, mbqty, bqty, bamount, meqty, eqty, eamount)
        SELECT nxt, storeid, goodsid, clientid, meqty, eqty, eamount, meqty, eqty, eamount
          FROM dbo.storebalance WHERE yyyymm = p AND (meqty <> 0 OR eqty <> 0 OR eamount <> 0)
        ON CONFLICT (yyyymm, storeid, goodsid, clientid) DO UPDATE SET
            mbqty = excluded.mbqty, bqty = excluded.bqty, bamount = excluded.bamount,
            meqty = excluded.mbqty + storebalance.minqty - storebalance.moutqty,
            eqty = excluded.bqty + storebalance.inqty - storebalance.outqty,
            eamount = excluded.bamount + storebalance.inamount - storebalance.outamount;
        INSERT INTO dbo.stockperiod (yyyymm) VALUES (p) ON CONFLICT (yyyymm) DO UPDATE SET closed = true, closedate = now();
        UPDATE dbo.accoptions SET optionvalue = nxt WHERE optionname = 'YYYYMM';
        issuccess := 1;
        returnstring := '结转数据完毕';
      EXCEPTION WHEN data_exception THEN
        issuccess := 0;
        returnstring := kv_period_failed(p, '月末结帐');
      WHEN lock_not_available THEN
        GET STACKED DIAGNOSTICS ctx = PG_EXCEPTION_CONTEXT;
        issuccess := 0;
        returnstring := kv_row_held('月末结帐', ctx);
      END;
    END IF;
    PERFORM kv_run_end();
    RETURN NEXT;
EXCEPTION WHEN lock_not_available THEN
    GET STACKED DIAGNOSTICS ctx = PG_EXCEPTION_CONTEXT;
    issuccess := 0;
    returnstring := kv_row_held('月末结帐', ctx);
    RETURN NEXT;
END $$;

-- Reopens the last closed month, while nothing has been posted in the open one. Storage
-- charged by the fee run meanwhile moves back into the reopened month.
CREATE OR REPLACE FUNCTION sm_datatonextdel(p_current_yyyymm text, p_returnstring text DEFAULT NULL,
                                            p_issuccess text DEFAULT '0')
RETURNS TABLE (returnstring varchar, issuccess varchar) LANGUAGE plpgsql AS $$
DECLARE
    p    char(6);
    prev char(6);
    ctx  text;
BEGIN
    PERFORM kv_require_right('reopen', 'stock');
    PERFORM kv_period_lock();
    p := kv_period();
    prev := kv_prev_period(p);
    issuccess := '0';
    IF trim(coalesce(p_current_yyyymm, '')) <> p THEN
        returnstring := '当前会计期间是' || p || '，不能取消结帐';
    ELSIF NOT EXISTS (SELECT 1 FROM dbo.stockperiod WHERE yyyymm = prev AND closed) THEN
        returnstring := '上一个会计期间没有结帐，不能取消结帐';
    ELSIF p <= coalesce((SELECT optionvalue FROM dbo.accoptions WHERE optionname = 'STARTYYYYMM'), '') THEN
        returnstring := '启用期间之前的期间不能取消结帐';
    ELSIF EXISTS (SELECT 1 FROM dbo.detailbillflow WHERE yyyymm = p)
       OR EXISTS (SELECT 1 FROM dbo.clientbillflow WHERE yyyymm = p AND runid IS NULL)
       OR EXISTS (SELECT 1 FROM dbo.vendorbillflow WHERE yyyymm = p)
       OR EXISTS (SELECT 1 FROM dbo.bankbillflow WHERE yyyymm = p)
       OR EXISTS (SELECT 1 FROM dbo.yunshudwbillflow WHERE yyyymm = p) THEN
        returnstring := '本会计期间已有记帐的单据，请先取消记帐，再取消结帐';
    ELSE
        UPDATE dbo.clientbillflow SET yyyymm = prev WHERE yyyymm = p;
        DELETE FROM dbo.storebalance WHERE yyyymm = p;
        DELETE FROM dbo.stockperiod WHERE yyyymm = prev;
        UPDATE dbo.accoptions SET optionvalue = prev WHERE optionname = 'YYYYMM';
        issuccess := '1';
        returnstring := '取消结帐成功';
    END IF;
    PERFORM kv_run_end();
    RETURN NEXT;
EXCEPTION WHEN lock_not_available THEN
    GET STACKED DIAGNOSTICS ctx = PG_EXCEPTION_CONTEXT;
    issuccess := '0';
    returnstring := kv_row_held('取消结帐', ctx);
    RETURN NEXT;
END $$;
