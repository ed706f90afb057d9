-- Period work of the stock side: starting the stock account set, the cost recalculation,
-- closing a stock month and reopening it. The runs take one lock, so two workstations running
-- them at once run one after the other.

CREATE OR REPLACE FUNCTION kv_period_lock() RETURNS void LANGUAGE sql AS $$
    SELECT pg_advisory_xact_lock(hashtext('kv.stockperiod'))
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
    FOR k IN SELECT * FROM billkind WHERE closecheck ORDER BY mastertable LOOP
        RETURN QUERY EXECUTE format(
            'SELECT code, billdate, billid, billtype, %L::varchar, %L::varchar FROM %I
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
    p   char(6) := trim(p_start_yyyymm);
    p0  char(6);
BEGIN
    IF NOT kv_admin_session() THEN
        RAISE EXCEPTION '只有系统管理员才能启用帐套' USING ERRCODE = '42501';
    END IF;
    PERFORM kv_period_lock();
    issuccess := 0;
    IF p !~ '^[0-9]{4}(0[1-9]|1[0-2])$' THEN
        returnstring := '启用期间不正确';
    ELSIF (SELECT status FROM accinfo WHERE guid = '0001') = 1 THEN
        returnstring := '帐套已经启用';
    ELSIF EXISTS (SELECT 1 FROM viewbill WHERE flagpost = 0) THEN
        returnstring := '库存初始化单据有未记帐的，不能启用帐套';
    ELSE
        p0 := kv_prev_period(p);
        PERFORM set_config('kv.posting', 'on', true);
        UPDATE detailbillflow SET yyyymm = p0;
        UPDATE storecshm SET postyyyymm = p0 WHERE flagpost = 1;
        CREATE TEMP TABLE kv_start_balance ON COMMIT DROP AS
        SELECT storeid, goodsid, clientid, sum(minqty) AS mi, sum(inqty) AS qi, sum(inamount) AS ai,
               sum(moutqty) AS mo, sum(outqty) AS qo, sum(outamount) AS ao
          FROM storebalance GROUP BY storeid, goodsid, clientid;
        DELETE FROM storebalance;
        INSERT INTO storebalance (yyyymm, storeid, goodsid, clientid, minqty, inqty, inamount, moutqty, outqty, outamount,
                                  meqty, eqty, eamount)
        SELECT p0, storeid, goodsid, clientid, mi, qi, ai, mo, qo, ao, mi - mo, qi - qo, ai - ao FROM kv_start_balance;
        INSERT INTO storebalance (yyyymm, storeid, goodsid, clientid, mbqty, bqty, bamount, meqty, eqty, eamount)
        SELECT p, storeid, goodsid, clientid, meqty, eqty, eamount, meqty, eqty, eamount
          FROM storebalance WHERE yyyymm = p0 AND (meqty <> 0 OR eqty <> 0 OR eamount <> 0);
        INSERT INTO stockperiod (yyyymm) VALUES (p0) ON CONFLICT DO NOTHING;
        UPDATE accoptions SET optionvalue = p WHERE optionname = 'YYYYMM';
        INSERT INTO accoptions (optionname, optionvalue, memo) VALUES ('STARTYYYYMM', p, '进销存启用期间')
        ON CONFLICT (optionname) DO UPDATE SET optionvalue = excluded.optionvalue;
        UPDATE accinfo SET status = 1, startdate = coalesce(p_start_yyyymmdd::date, to_date(p, 'YYYYMM')) WHERE guid = '0001';
        PERFORM set_config('kv.posting', '', true);
        issuccess := 1;
        returnstring := '启用帐套成功';
    END IF;
    RETURN NEXT;
END $$;

-- Recalculates the cost of every issue of a period, from the period's opening stock (the
-- closing stock of the last closed month) and its receipts, in posting order per store, goods
-- and owner: moving weighted average, or the month's average for goods costed that way (3).
-- A transfer's receipt carries the cost of its issue. Writes the period's balances and the
-- cost of the bill lines.
CREATE OR REPLACE FUNCTION kv_recalc(p char(6)) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    r      record;
    k      billkind;
    cur    text := NULL;
    bq     numeric; bw numeric; ba numeric;     -- running pieces, weight, amount
    mi numeric; qi numeric; ai numeric; mo numeric; qo numeric; ao numeric;
    avgw   numeric; avgq numeric;
    amt    numeric;
    pass   integer := 0;
BEGIN
    PERFORM set_config('kv.posting', 'on', true);
    LOOP
        pass := pass + 1;
        cur := NULL;
        FOR r IN SELECT f.id, f.storeid, f.goodsid, f.clientid, f.inoutflag, f.inqty, f.inquantity, f.inamount,
                        f.outqty, f.outquantity, f.outamount, f.srcflowid, coalesce(g.inf_costingtypeid, 1) AS method,
                        f.storeid || chr(1) || f.goodsid || chr(1) || f.clientid AS key
                   FROM detailbillflow f LEFT JOIN goods g ON g.goodsid = f.goodsid
                  WHERE f.yyyymm = p
                  ORDER BY f.storeid, f.goodsid, f.clientid, f.id LOOP
            IF cur IS DISTINCT FROM r.key THEN
                IF cur IS NOT NULL THEN
                    PERFORM kv_recalc_flush(p, cur, mi, qi, ai, mo, qo, ao);
                END IF;
                cur := r.key;
                SELECT coalesce(max(b.mbqty), 0), coalesce(max(b.bqty), 0), coalesce(max(b.bamount), 0)
                  INTO bq, bw, ba FROM storebalance b
                 WHERE b.yyyymm = p AND b.storeid = r.storeid AND b.goodsid = r.goodsid AND b.clientid = r.clientid;
                mi := 0; qi := 0; ai := 0; mo := 0; qo := 0; ao := 0;
                IF r.method = 3 THEN
                    SELECT CASE WHEN bw + sum(f.inquantity) <> 0 THEN (ba + sum(f.inamount)) / (bw + sum(f.inquantity)) END,
                           CASE WHEN bq + sum(f.inqty) <> 0 THEN (ba + sum(f.inamount)) / (bq + sum(f.inqty)) END
                      INTO avgw, avgq FROM detailbillflow f
                     WHERE f.yyyymm = p AND f.storeid = r.storeid AND f.goodsid = r.goodsid AND f.clientid = r.clientid;
                END IF;
            END IF;
            IF r.inoutflag = 1 THEN
                amt := r.inamount;
                IF r.srcflowid IS NOT NULL THEN
                    SELECT outamount INTO amt FROM detailbillflow WHERE id = r.srcflowid;
                    IF amt IS DISTINCT FROM r.inamount THEN
                        UPDATE detailbillflow
                           SET inamount = amt,
                               inprice = CASE WHEN inquantity > 0 THEN round(amt / inquantity, 6)
                                              WHEN inqty > 0 THEN round(amt / inqty, 6) END
                         WHERE id = r.id;
                    END IF;
                END IF;
                bq := bq + r.inqty; bw := bw + r.inquantity; ba := ba + amt;
                mi := mi + r.inqty; qi := qi + r.inquantity; ai := ai + amt;
            ELSE
                IF r.method = 3 THEN
                    amt := round(coalesce(CASE WHEN r.outquantity > 0 THEN avgw * r.outquantity ELSE avgq * r.outqty END, 0), 2);
                ELSIF r.outquantity >= bw AND r.outqty >= bq THEN
                    amt := ba;
                ELSIF bw > 0 AND r.outquantity > 0 THEN
                    amt := round(ba * r.outquantity / bw, 2);
                ELSIF bq > 0 THEN
                    amt := round(ba * r.outqty / bq, 2);
                ELSE
                    amt := 0;
                END IF;
                IF amt IS DISTINCT FROM r.outamount THEN
                    UPDATE detailbillflow
                       SET outamount = amt,
                           outprice = CASE WHEN outquantity > 0 THEN round(amt / outquantity, 6)
                                           WHEN outqty > 0 THEN round(amt / outqty, 6) END
                     WHERE id = r.id;
                END IF;
                bq := bq - r.outqty; bw := bw - r.outquantity; ba := ba - amt;
                mo := mo + r.outqty; qo := qo + r.outquantity; ao := ao + amt;
            END IF;
        END LOOP;
        IF cur IS NOT NULL THEN
            PERFORM kv_recalc_flush(p, cur, mi, qi, ai, mo, qo, ao);
        END IF;
        -- a transfer received before its issue was recosted takes another pass
        EXIT WHEN pass >= 10 OR NOT EXISTS (
            SELECT 1 FROM detailbillflow i JOIN detailbillflow o ON o.id = i.srcflowid
             WHERE i.yyyymm = p AND i.inamount <> o.outamount);
    END LOOP;
    FOR k IN SELECT * FROM billkind WHERE linestable IN (SELECT table_name FROM information_schema.columns
                                                          WHERE table_schema = 'dbo' AND column_name = 'cbamt') LOOP
        EXECUTE format(
            'UPDATE %I d SET cbamt = s.amt, aprice = CASE WHEN s.w > 0 THEN round(s.amt / s.w, 6) END
               FROM (SELECT itemno, sum(outamount) AS amt, sum(outquantity) AS w FROM detailbillflow
                      WHERE yyyymm = $1 AND billtable = $2 AND inoutflag = -1 GROUP BY itemno) s
              WHERE d.itemno = s.itemno AND d.cbamt IS DISTINCT FROM s.amt', k.linestable)
          USING p, k.mastertable;
    END LOOP;
    UPDATE detailbillflow SET caculateflag = 1 WHERE yyyymm = p AND caculateflag = 0;
    PERFORM set_config('kv.posting', '', true);
END $$;

-- Writes the recalculated receipts and issues of one store, goods and owner into its balance.
CREATE OR REPLACE FUNCTION kv_recalc_flush(p char(6), p_key text, mi numeric, qi numeric, ai numeric,
                                           mo numeric, qo numeric, ao numeric)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    parts text[] := string_to_array(p_key, chr(1));
BEGIN
    INSERT INTO storebalance AS b (yyyymm, storeid, goodsid, clientid, minqty, inqty, inamount, moutqty, outqty, outamount,
                                   meqty, eqty, eamount)
    VALUES (p, parts[1], parts[2], parts[3], mi, qi, ai, mo, qo, ao, mi - mo, qi - qo, ai - ao)
    ON CONFLICT (yyyymm, storeid, goodsid, clientid) DO UPDATE SET
        minqty = excluded.minqty, inqty = excluded.inqty, inamount = excluded.inamount,
        moutqty = excluded.moutqty, outqty = excluded.outqty, outamount = excluded.outamount,
        meqty = b.mbqty + excluded.minqty - excluded.moutqty, eqty = b.bqty + excluded.inqty - excluded.outqty,
        eamount = b.bamount + excluded.inamount - excluded.outamount;
END $$;

-- The cost recalculation of the open period: @flagreturn 2 when done.
CREATE OR REPLACE FUNCTION store_calculate_aprice(p_curr_yyyymm text)
RETURNS TABLE (flagreturn integer, returnstring varchar) LANGUAGE plpgsql AS $$
BEGIN
    PERFORM kv_period_lock();
    IF trim(coalesce(p_curr_yyyymm, '')) <> kv_period() THEN
        flagreturn := 0;
        returnstring := '只能重算当前会计期间' || kv_period() || '的成本';
    ELSE
        PERFORM kv_recalc(kv_period());
        flagreturn := 2;
        returnstring := '重算本期成本完毕';
    END IF;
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
BEGIN
    PERFORM kv_period_lock();
    p := kv_period();
    nxt := kv_next_period(p);
    issuccess := 0;
    SELECT * INTO open_ FROM get_curr_yyyymm_flagpost() LIMIT 1;
    IF trim(coalesce(p_current_yyyymm, '')) <> p THEN
        returnstring := '当前会计期间是' || p || '，不能结帐';
    ELSIF coalesce((SELECT status FROM accinfo WHERE guid = '0001'), 0) <> 1 THEN
        returnstring := '帐套未启用，不能做月结';
    ELSIF open_.code IS NOT NULL OR open_.billid IS NOT NULL THEN
        returnstring := '本会计期间还有未记帐的单据' || coalesce(open_.code, '') || '，现在不能结帐';
    ELSE
        PERFORM kv_recalc(p);
        INSERT INTO storebalance (yyyymm, storeid, goodsid, clientid, mbqty, bqty, bamount, meqty, eqty, eamount)
        SELECT nxt, storeid, goodsid, clientid, meqty, eqty, eamount, meqty, eqty, eamount
          FROM storebalance WHERE yyyymm = p AND (meqty <> 0 OR eqty <> 0 OR eamount <> 0)
        ON CONFLICT (yyyymm, storeid, goodsid, clientid) DO UPDATE SET
            mbqty = excluded.mbqty, bqty = excluded.bqty, bamount = excluded.bamount,
            meqty = excluded.mbqty + storebalance.minqty - storebalance.moutqty,
            eqty = excluded.bqty + storebalance.inqty - storebalance.outqty,
            eamount = excluded.bamount + storebalance.inamount - storebalance.outamount;
        INSERT INTO stockperiod (yyyymm) VALUES (p) ON CONFLICT (yyyymm) DO UPDATE SET closed = true, closedate = now();
        UPDATE accoptions SET optionvalue = nxt WHERE optionname = 'YYYYMM';
        issuccess := 1;
        returnstring := '结转数据完毕';
    END IF;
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
BEGIN
    PERFORM kv_period_lock();
    p := kv_period();
    prev := kv_prev_period(p);
    issuccess := '0';
    IF trim(coalesce(p_current_yyyymm, '')) <> p THEN
        returnstring := '当前会计期间是' || p || '，不能取消结帐';
    ELSIF NOT EXISTS (SELECT 1 FROM stockperiod WHERE yyyymm = prev AND closed) THEN
        returnstring := '上一个会计期间没有结帐，不能取消结帐';
    ELSIF p <= coalesce((SELECT optionvalue FROM accoptions WHERE optionname = 'STARTYYYYMM'), '') THEN
        returnstring := '启用期间之前的期间不能取消结帐';
    ELSIF EXISTS (SELECT 1 FROM detailbillflow WHERE yyyymm = p)
       OR EXISTS (SELECT 1 FROM clientbillflow WHERE yyyymm = p AND runid IS NULL)
       OR EXISTS (SELECT 1 FROM vendorbillflow WHERE yyyymm = p)
       OR EXISTS (SELECT 1 FROM bankbillflow WHERE yyyymm = p)
       OR EXISTS (SELECT 1 FROM yunshudwbillflow WHERE yyyymm = p) THEN
        returnstring := '本会计期间已有记帐的单据，请先取消记帐，再取消结帐';
    ELSE
        UPDATE clientbillflow SET yyyymm = prev WHERE yyyymm = p;
        DELETE FROM storebalance WHERE yyyymm = p;
        DELETE FROM stockperiod WHERE yyyymm = prev;
        UPDATE accoptions SET optionvalue = prev WHERE optionname = 'YYYYMM';
        issuccess := '1';
        returnstring := '取消结帐成功';
    END IF;
    RETURN NEXT;
END $$;
