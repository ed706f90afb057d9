-- Orders and the bills that execute them. A purchase inbound line, a sales outbound line or a
-- direct-shipment line pulled from an order names the order line in REITEMNO; posting the
-- bill adds its pieces and weight to the line's executed part (WCUNITQTY, WCQUANTITY) and
-- un-posting takes them back (through kv_postdelta). The order lines are locked before
-- anything else of the posting, in ITEMNO order, so that two bills executing one line wait
-- for each other and the second sees what the first executed.

-- Locks the orders a bill's lines name, heads FOR SHARE and then their lines FOR UPDATE, each in
-- key order. The heads: whether an order is posted and not stopped is read after this and must
-- hold until the bill's posting commits; un-posting and stopping an order lock its head FOR
-- UPDATE first, so they wait for the bill and then see what it executed, or the bill waits for
-- them and then finds the order open or stopped.
CREATE OR REPLACE FUNCTION kv_lock_order_lines(k billkind, p_billid text, p_orderlines text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    EXECUTE format('SELECT 1 FROM dbo.%I h WHERE h.billid IN (SELECT o.billid FROM dbo.%I o
                     WHERE o.itemno IN (SELECT trim(l.reitemno) FROM dbo.%I l WHERE l.billid = $1))
                     ORDER BY h.billid FOR SHARE',
                   (SELECT b.mastertable FROM dbo.billkind b WHERE b.linestable = p_orderlines), p_orderlines, k.linestable)
       USING p_billid;
    EXECUTE format('SELECT 1 FROM dbo.%I o WHERE o.itemno IN (SELECT trim(l.reitemno) FROM dbo.%I l WHERE l.billid = $1)
                     ORDER BY o.itemno FOR UPDATE', p_orderlines, k.linestable) USING p_billid;
END $$;

-- Books one bill line onto the order line it was pulled from. The order must be posted and
-- not stopped, and the executed part may never pass what was ordered.
CREATE OR REPLACE FUNCTION kv_execute_order_line(m jsonb, k billkind, p_orderlines text, l kv_billd) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    o      record;
    master text := (SELECT b.mastertable FROM dbo.billkind b WHERE b.linestable = p_orderlines);
    pieces numeric := coalesce(l.unitqty, 0);
    weight numeric := coalesce(l.quantity, 0);
BEGIN
    IF coalesce(trim(l.reitemno), '') = '' THEN
        RETURN;
    END IF;
    EXECUTE format('SELECT d.unitqty, d.quantity, coalesce(d.wcunitqty, 0) AS wcp, coalesce(d.wcquantity, 0) AS wcw,
                           h.code, h.flagpost, coalesce(h.sflag, 0) AS sflag
                      FROM dbo.%I d JOIN dbo.%I h ON h.billid = d.billid WHERE d.itemno = $1', p_orderlines, master)
       INTO o USING trim(l.reitemno);
    IF o.code IS NULL THEN
        PERFORM kv_refuse('货品' || kv_goods_label(l.goodsid) || '引用的订单明细不存在，不能记帐');
    END IF;
    IF o.flagpost IS DISTINCT FROM 1 THEN
        PERFORM kv_refuse('订单' || o.code || '没有记帐，不能执行');
    END IF;
    IF o.sflag = 1 THEN
        PERFORM kv_refuse('订单' || o.code || '已经中止执行，不能记帐');
    END IF;
    IF pieces < 0 OR weight < 0 THEN
        PERFORM kv_refuse('货品' || kv_goods_label(l.goodsid) || '的数量不能为负数');
    END IF;
    IF o.wcp + pieces > coalesce(o.unitqty, 0) OR o.wcw + weight > coalesce(o.quantity, 0) THEN
        PERFORM kv_refuse(format('货品%s超过订单%s未执行的数量：未执行%s件、%s吨，本单%s件、%s吨，不能记帐',
                                 kv_goods_label(l.goodsid), o.code,
                                 trim_scale(coalesce(o.unitqty, 0) - o.wcp), trim_scale(coalesce(o.quantity, 0) - o.wcw),
                                 trim_scale(pieces), trim_scale(weight)));
    END IF;
    PERFORM kv_delta(m, k, p_orderlines, 'itemno', trim(l.reitemno), 'wcunitqty', pieces);
    PERFORM kv_delta(m, k, p_orderlines, 'itemno', trim(l.reitemno), 'wcquantity', weight);
END $$;

-- Who stopped an order and when (written by stop_order only).
CREATE TABLE kv_orderstop (
    billtable varchar(40) NOT NULL,
    billid    varchar(20) NOT NULL,
    stopman   varchar(50),
    stopdate  timestamp NOT NULL DEFAULT localtimestamp,
    PRIMARY KEY (billtable, billid)
);

-- Stops an order: SFLAG 1 and the unexecuted rest of every line recorded as stopped, in one
-- transaction, under the session's operator (kv_orderstop). A stopped order offers no open
-- lines and can no longer be executed. Posted or not: the stop does not look at the posting
-- state, but it is the only way the stop mark and the stopped quantities of a posted order
-- change. The head is locked, then the lines in key order, as the postings that execute them
-- lock them.
CREATE OR REPLACE FUNCTION stop_order(p_tablename text, p_billid text) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    master text := lower(trim(coalesce(p_tablename, '')));
    who    text := kv_operator_name();
    lines  text;
    h      record;
BEGIN
    IF master NOT IN ('storexsddm', 'storecgddm') THEN
        PERFORM kv_refuse('不能终止：' || coalesce(p_tablename, '') || '不是订单表');
    END IF;
    PERFORM kv_need_read_committed();
    PERFORM kv_require_right('post', master);
    lines := (SELECT b.linestable FROM dbo.billkind b WHERE b.mastertable = master);
    EXECUTE format('SELECT code, coalesce(sflag, 0) AS sflag FROM dbo.%I WHERE billid = $1 FOR UPDATE', master)
       INTO h USING p_billid;
    IF h.code IS NULL THEN
        PERFORM kv_refuse('订单不存在，不能终止');
    END IF;
    IF h.sflag = 1 THEN
        PERFORM kv_refuse('此' || h.code || '订单已经中止执行了');
    END IF;
    EXECUTE format('SELECT 1 FROM dbo.%I WHERE billid = $1 ORDER BY itemno FOR UPDATE', lines) USING p_billid;
    PERFORM kv_posting_begin();
    EXECUTE format('UPDATE dbo.%I SET sflag = 1 WHERE billid = $1', master) USING p_billid;
    EXECUTE format('UPDATE dbo.%I SET zzunitqty = greatest(coalesce(unitqty, 0) - coalesce(wcunitqty, 0), 0),
                                  zzquantity = greatest(coalesce(quantity, 0) - coalesce(wcquantity, 0), 0)
                     WHERE billid = $1', lines) USING p_billid;
    PERFORM kv_posting_end();
    INSERT INTO dbo.kv_orderstop (billtable, billid, stopman) VALUES (master, p_billid, who)
    ON CONFLICT (billtable, billid) DO UPDATE SET stopman = excluded.stopman, stopdate = excluded.stopdate;
END $$;

-- The open lines of a party's posted, unstopped orders, as the order-line dialogs list them.
CREATE OR REPLACE FUNCTION kv_open_order_lines(p_tablename text, p_party text)
RETURNS TABLE (billid varchar, code varchar, billdate date, partyid varchar, itemno varchar, goodsid varchar,
               storeid varchar, unitqty numeric, quantity numeric, wcunitqty numeric, wcquantity numeric)
LANGUAGE plpgsql STABLE AS $$
DECLARE
    master text := lower(trim(coalesce(p_tablename, '')));
BEGIN
    IF master NOT IN ('storexsddm', 'storecgddm') THEN
        RETURN;
    END IF;
    RETURN QUERY EXECUTE format(
        'SELECT h.billid, h.code, h.billdate, %s, d.itemno, d.goodsid, d.storeid, d.unitqty, d.quantity,
                coalesce(d.wcunitqty, 0), coalesce(d.wcquantity, 0)
           FROM dbo.%I h JOIN dbo.%I d ON d.billid = h.billid
          WHERE h.flagpost = 1 AND coalesce(h.sflag, 0) = 0 AND coalesce(h.status, 0) = 0 AND %s = $1
            AND d.unitqty - coalesce(d.wcunitqty, 0) > 0 AND d.quantity - coalesce(d.wcquantity, 0) > 0
          ORDER BY h.code, d.itemno',
        CASE master WHEN 'storexsddm' THEN 'h.clientid' ELSE 'h.vendorid' END, master,
        CASE master WHEN 'storexsddm' THEN 'storexsddd' ELSE 'storecgddd' END,
        CASE master WHEN 'storexsddm' THEN 'h.clientid' ELSE 'h.vendorid' END) USING p_party;
END $$;
