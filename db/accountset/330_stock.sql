-- Stock movements of posting: batches in, batches out, the balance of the open period.

-- Where a bill line keeps its goods: a shelf slot (the cold-storage bills) or a store.
CREATE OR REPLACE FUNCTION kv_location(p_storeid text, OUT storeid varchar, OUT huojiaid varchar, OUT slot varchar)
LANGUAGE plpgsql STABLE AS $$
BEGIN
    SELECT sh.storeid, sh.huojiaid, sh.storeidhuojiaid INTO storeid, huojiaid, slot
      FROM dbo.storehuojia sh WHERE sh.storeidhuojiaid = p_storeid;
    IF NOT FOUND THEN
        SELECT s.storeid, NULL, s.storeid INTO storeid, huojiaid, slot FROM dbo.store s WHERE s.storeid = p_storeid;
    END IF;
END $$;

-- The batches with stock of a goods item and owner at a place: on the slot, or anywhere in the
-- store when the place is a store. (Two queries, so that each uses its index.)
CREATE OR REPLACE FUNCTION kv_batches_at(p_goods text, p_owner text, p_location text)
RETURNS SETOF detailbillflow LANGUAGE plpgsql STABLE AS $$
DECLARE
    loc record;
BEGIN
    SELECT * INTO loc FROM kv_location(p_location);
    IF loc.huojiaid IS NULL THEN
        RETURN QUERY SELECT * FROM dbo.detailbillflow d
                      WHERE d.inoutflag = 1 AND d.eqty > 0 AND d.goodsid = p_goods AND d.clientid = p_owner
                        AND d.storeid = loc.storeid;
    ELSE
        RETURN QUERY SELECT * FROM dbo.detailbillflow d
                      WHERE d.inoutflag = 1 AND d.eqty > 0 AND d.storeidhuojiaid = loc.slot AND d.clientid = p_owner
                        AND d.goodsid = p_goods;
    END IF;
END $$;

-- A line's QUANTITY is its weight in tons, as the goods-line windows show and price it; the stock
-- flows and balances keep kilograms. A line without one weighs its pieces times the weight per
-- piece (DANZHONG, kilograms).
CREATE OR REPLACE FUNCTION kv_kg(p_tons numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$
    SELECT coalesce(p_tons, 0) * 1000
$$;

-- Kilograms of the flows as tons, for a window that shows a weight under a "(吨)" heading.
CREATE OR REPLACE FUNCTION kv_tons(p_kg numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$
    SELECT round(coalesce(p_kg, 0) / 1000, 6)
$$;

-- Weight of a line in kilograms, as it enters or leaves stock.
CREATE OR REPLACE FUNCTION kv_line_weight(l kv_billd) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN coalesce(l.quantity, 0) <> 0 THEN kv_kg(l.quantity)
                ELSE coalesce(l.unitqty, 0) * coalesce(l.danzhong, 0) END
$$;

-- The weight a per-weight price applies to, in the line's own unit: tons where the line keeps
-- a QUANTITY, else pieces times the weight per piece.
CREATE OR REPLACE FUNCTION kv_line_priced(l kv_billd) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$
    SELECT coalesce(nullif(l.quantity, 0), coalesce(l.unitqty, 0) * coalesce(l.danzhong, 0))
$$;

-- Cost per weight of a line, in the unit its price is per: p_kg is what left stock for it.
CREATE OR REPLACE FUNCTION kv_line_costprice(p_quantity numeric, p_cost numeric, p_kg numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN p_kg > 0 THEN round(p_cost / CASE WHEN coalesce(p_quantity, 0) <> 0 THEN p_kg / 1000 ELSE p_kg END, 6) END
$$;

-- Goods amount of a line: per weight (PRICETYPE 1) or per piece (0), with the discount.
CREATE OR REPLACE FUNCTION kv_line_amount(l kv_billd, p_price numeric DEFAULT NULL) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$
    SELECT kv_money(coalesce(l.disc, 100) * 0.01 * coalesce(p_price, l.unitprice, 0)
                    * CASE WHEN coalesce(l.pricetype, 1) = 0 THEN coalesce(l.unitqty, 0) ELSE kv_line_priced(l) END)
$$;

-- The same with tax (TAXAMT), where the line has a tax rate.
CREATE OR REPLACE FUNCTION kv_line_taxamount(l kv_billd) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN coalesce(l.taxrate, 0) = 0 THEN kv_line_amount(l)
                ELSE kv_money(coalesce(l.disc, 100) * 0.01 * coalesce(l.unitprice, 0)
                              * CASE WHEN coalesce(l.pricetype, 1) = 0 THEN coalesce(l.unitqty, 0) ELSE kv_line_priced(l) END
                              * (l.taxrate + 100) / 100) END
$$;

CREATE OR REPLACE FUNCTION kv_goods_label(p_goodsid text) RETURNS text LANGUAGE sql STABLE AS $$
    SELECT coalesce((SELECT '【' || trim(code) || ' ' || trim(name) || '】' FROM dbo.goods WHERE goodsid = p_goodsid),
                    '【' || coalesce(p_goodsid, '') || '】')
$$;

-- Balance changes of a posting wait in the owner's list kv_balance_pend (this backend's and
-- transaction's rows, emptied when a posting starts) and are written together at its end,
-- sorted by key (kv_balance_flush), so two postings touching the same balance rows take them
-- in one order and never deadlock on them. What is still pending counts for the cost.
-- (Written with ||, which is immutable as the function says, so that the planner inlines it:
-- concat_ws is only stable, and the function was run as a query of its own at every call. The
-- three ids are never null: the balance rows hold none.)
CREATE OR REPLACE FUNCTION kv_balance_key(p_store text, p_goods text, p_client text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT p_store || chr(31) || p_goods || chr(31) || p_client $$;

-- Adds to the open period's balance of a store, goods and owner (written by kv_balance_flush).
CREATE OR REPLACE FUNCTION kv_balance_add(p_store text, p_goods text, p_client text,
                                          p_min numeric, p_in numeric, p_inamt numeric,
                                          p_mout numeric, p_out numeric, p_outamt numeric)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    PERFORM kv_balance_merge(jsonb_build_object(kv_balance_key(p_store, p_goods, p_client),
                                                jsonb_build_array(p_min, p_in, p_inamt, p_mout, p_out, p_outamt)));
END $$;

-- Adds a set of changes (key → [the six amounts of kv_balance_add]) to the pending balance in
-- one step, as a set-based posting collects them.
CREATE OR REPLACE FUNCTION kv_balance_merge(p_adds jsonb) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    IF coalesce(p_adds, '{}') = '{}' THEN
        RETURN;
    END IF;
    INSERT INTO dbo.kv_balance_pend AS p (pid, key, xid, storeid, goodsid, clientid,
                                          minqty, inqty, inamount, moutqty, outqty, outamount)
    SELECT pg_catalog.pg_backend_pid(), e.key, pg_catalog.pg_current_xact_id(), k[1], k[2], k[3],
           (e.value->>0)::numeric, (e.value->>1)::numeric, (e.value->>2)::numeric,
           (e.value->>3)::numeric, (e.value->>4)::numeric, (e.value->>5)::numeric
      FROM jsonb_each(p_adds) e, string_to_array(e.key, chr(31)) k
    ON CONFLICT (pid, key) DO UPDATE SET
        -- (a row an earlier transaction left counts for nothing)
        minqty = CASE WHEN p.xid = excluded.xid THEN p.minqty ELSE 0 END + excluded.minqty,
        inqty = CASE WHEN p.xid = excluded.xid THEN p.inqty ELSE 0 END + excluded.inqty,
        inamount = CASE WHEN p.xid = excluded.xid THEN p.inamount ELSE 0 END + excluded.inamount,
        moutqty = CASE WHEN p.xid = excluded.xid THEN p.moutqty ELSE 0 END + excluded.moutqty,
        outqty = CASE WHEN p.xid = excluded.xid THEN p.outqty ELSE 0 END + excluded.outqty,
        outamount = CASE WHEN p.xid = excluded.xid THEN p.outamount ELSE 0 END + excluded.outamount,
        xid = excluded.xid;
END $$;

-- Writes balance changes (key → [the six amounts of kv_balance_add]) to the open period in key
-- order, in one statement (the rows are locked as they come, sorted); rows left with nothing in
-- them go. Both statements reach the rows by their key, never by scanning the period.
CREATE OR REPLACE FUNCTION kv_balance_write(p_adds jsonb) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    per   char(6) := kv_period();
    gone  text[];
BEGIN
    IF coalesce(p_adds, '{}') = '{}' THEN
        RETURN;
    END IF;
    WITH e AS (SELECT k[1] AS storeid, k[2] AS goodsid, k[3] AS clientid,
                      (x.v->>0)::numeric AS minqty, (x.v->>1)::numeric AS inqty, (x.v->>2)::numeric AS inamount,
                      (x.v->>3)::numeric AS moutqty, (x.v->>4)::numeric AS outqty, (x.v->>5)::numeric AS outamount
                 FROM jsonb_each(p_adds) x (key, v), string_to_array(x.key, chr(31)) k
                ORDER BY x.key COLLATE "C"),
    w AS (
        INSERT INTO dbo.storebalance AS b (yyyymm, storeid, goodsid, clientid, minqty, inqty, inamount,
                                       moutqty, outqty, outamount, meqty, eqty, eamount)
        SELECT per, e.storeid, e.goodsid, e.clientid, e.minqty, e.inqty, e.inamount, e.moutqty, e.outqty, e.outamount,
               e.minqty - e.moutqty, e.inqty - e.outqty, e.inamount - e.outamount
          FROM e
        ON CONFLICT (yyyymm, storeid, goodsid, clientid) DO UPDATE SET
            minqty = b.minqty + excluded.minqty, inqty = b.inqty + excluded.inqty,
            inamount = b.inamount + excluded.inamount,
            moutqty = b.moutqty + excluded.moutqty, outqty = b.outqty + excluded.outqty,
            outamount = b.outamount + excluded.outamount,
            meqty = b.meqty + excluded.meqty, eqty = b.eqty + excluded.eqty,
            eamount = b.eamount + excluded.eamount
        RETURNING b.*)
    SELECT array_agg(kv_balance_key(w.storeid, w.goodsid, w.clientid)) INTO gone FROM w
     WHERE w.mbqty = 0 AND w.bqty = 0 AND w.bamount = 0 AND w.minqty = 0 AND w.inqty = 0 AND w.inamount = 0
       AND w.moutqty = 0 AND w.outqty = 0 AND w.outamount = 0;
    IF gone IS NOT NULL THEN
        DELETE FROM dbo.storebalance z
         WHERE z.yyyymm = per
           AND (z.storeid, z.goodsid, z.clientid) IN (SELECT p[1], p[2], p[3]
                                                         FROM (SELECT string_to_array(x, chr(31)) AS p FROM unnest(gone) x) g)
           AND z.mbqty = 0 AND z.bqty = 0 AND z.bamount = 0 AND z.minqty = 0 AND z.inqty = 0 AND z.inamount = 0
           AND z.moutqty = 0 AND z.outqty = 0 AND z.outamount = 0;
    END IF;
END $$;

-- Writes the pending balance changes of this transaction (kv_balance_write) and empties the
-- list. A posting whose balance changes all come from one step at its end (an inbound or an
-- outbound of the cold store: kv_stock_in_bill, kv_stock_out with p_final) writes them there
-- directly instead, sorted the same way, and finds nothing here.
CREATE OR REPLACE FUNCTION kv_balance_flush() RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    adds jsonb;
BEGIN
    WITH d AS (DELETE FROM dbo.kv_balance_pend p WHERE p.pid = pg_catalog.pg_backend_pid() RETURNING p.*)
    SELECT jsonb_object_agg(d.key, jsonb_build_array(d.minqty, d.inqty, d.inamount, d.moutqty, d.outqty, d.outamount))
      INTO adds
      FROM d WHERE d.xid = pg_catalog.pg_current_xact_id();
    PERFORM kv_balance_write(adds);
END $$;

-- The open period's balances of the store, goods and owner of some batches, read once for the
-- costs of a posting, with what the posting has not yet written of them (kv_balance_pend): key
-- (kv_balance_key) → [pieces, weight, amount]. Each row is looked up by its key (a join would
-- read the whole period). The takes that follow keep it up to date themselves (kv_bals_took).
CREATE OR REPLACE FUNCTION kv_balances_of(p_batches detailbillflow[]) RETURNS jsonb LANGUAGE plpgsql STABLE AS $$
DECLARE
    per char(6) := kv_period();
BEGIN
    RETURN (SELECT coalesce(jsonb_object_agg(x.key, jsonb_build_array(coalesce(s.meqty, 0) + coalesce(p.minqty - p.moutqty, 0),
                                                                      coalesce(s.eqty, 0) + coalesce(p.inqty - p.outqty, 0),
                                                                      coalesce(s.eamount, 0) + coalesce(p.inamount - p.outamount, 0))), '{}')
              FROM (SELECT DISTINCT x.storeid, x.goodsid, x.clientid, kv_balance_key(x.storeid, x.goodsid, x.clientid) AS key
                      FROM unnest(p_batches) x) x
              LEFT JOIN LATERAL (SELECT * FROM dbo.storebalance s
                                  WHERE s.yyyymm = per AND s.storeid = x.storeid AND s.goodsid = x.goodsid
                                    AND s.clientid = x.clientid LIMIT 1) s ON true
              LEFT JOIN dbo.kv_balance_pend p
                ON p.pid = pg_catalog.pg_backend_pid() AND p.key = x.key AND p.xid = pg_catalog.pg_current_xact_id());
END $$;

-- Cost of taking pieces and weight out of a store's stock of a goods and owner, at the
-- average of what the open period's balance holds (p_bals: kv_balances_of, less the takes
-- since). Taking all that is left takes its amount.
CREATE OR REPLACE FUNCTION kv_cost(p_bals jsonb, p_store text, p_goods text, p_client text, p_pieces numeric, p_weight numeric)
RETURNS numeric LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    b      jsonb := p_bals -> kv_balance_key(p_store, p_goods, p_client);
    pieces numeric := coalesce((b->>0)::numeric, 0);
    weight numeric := coalesce((b->>1)::numeric, 0);
    amount numeric := coalesce((b->>2)::numeric, 0);
BEGIN
    IF amount = 0 THEN
        RETURN 0;
    END IF;
    IF p_weight >= weight AND p_pieces >= pieces THEN
        RETURN amount;
    ELSIF weight > 0 AND p_weight > 0 THEN
        RETURN round(amount * p_weight / weight, 2);
    ELSIF pieces > 0 THEN
        RETURN round(amount * p_pieces / pieces, 2);
    END IF;
    RETURN 0;
END $$;

-- A new flow row with its key and the zeros of its counters.
CREATE OR REPLACE FUNCTION kv_flow_init() RETURNS detailbillflow LANGUAGE plpgsql AS $$
DECLARE
    f detailbillflow;
BEGIN
    f.id := nextval('dbo.detailbillflow_id_seq');
    f.inqty := 0; f.inquantity := 0; f.inamount := 0;
    f.outqty := 0; f.outquantity := 0; f.outamount := 0;
    f.eqty := 0; f.equantity := 0;
    f.caculateflag := 0; f.jifeiamt := 0; f.nofee := 0; f.feedone := false; f.feeraw := 0;
    RETURN f;
END $$;

-- Writes a new batch: an inbound flow row for a bill line, and its receipt in the balance.
-- The tariff comes from the line, or from p_from (the batch a transfer moves goods out of).
CREATE OR REPLACE FUNCTION kv_stock_in(m jsonb, k billkind, l kv_billd, p_client text, p_location text,
                                       p_pieces numeric, p_weight numeric, p_amount numeric,
                                       p_from detailbillflow DEFAULT NULL, p_srcflow bigint DEFAULT NULL,
                                       p_nofee integer DEFAULT 0, p_freedays integer DEFAULT NULL,
                                       p_day date DEFAULT NULL)
RETURNS bigint LANGUAGE plpgsql AS $$
DECLARE
    loc     record;
    f       detailbillflow;
    gd      timestamp;
    day     date := coalesce(p_day, (m->>'billdate')::date, current_date);
BEGIN
    SELECT * INTO loc FROM kv_location(p_location);
    IF loc.storeid IS NULL THEN
        PERFORM kv_refuse('货品' || kv_goods_label(l.goodsid) || '的仓库或货架号不存在，不能记帐');
    END IF;
    IF NOT EXISTS (SELECT 1 FROM dbo.goods WHERE goodsid = l.goodsid) THEN
        PERFORM kv_refuse('货品' || kv_goods_label(l.goodsid) || '不存在，不能记帐');
    END IF;
    IF p_pieces < 0 OR p_weight < 0 THEN
        PERFORM kv_refuse('货品' || kv_goods_label(l.goodsid) || '的数量不能为负数');
    END IF;
    gd := coalesce(p_from.goodsdate, l.goodsdate, day::timestamp);
    f := kv_flow_init();
    f.goodsid := l.goodsid;
    f.inf_costingtypeid := (SELECT inf_costingtypeid FROM dbo.goods WHERE goodsid = l.goodsid);
    f.yyyymm := kv_period();
    f.yyyymmbill := m->>'yyyymm';
    f.billdate := day;
    f.storeid := loc.storeid;
    f.huojiaid := loc.huojiaid;
    f.storeidhuojiaid := loc.slot;
    f.billtype := (m->>'billtype')::integer;
    f.billid := m->>'billid';
    f.billcode := m->>'code';
    f.billtable := k.mastertable;
    f.itemno := l.itemno;
    f.inqty := p_pieces;
    f.inquantity := p_weight;
    f.inamount := p_amount;
    f.inprice := CASE WHEN p_weight > 0 THEN round(p_amount / p_weight, 6)
                      WHEN p_pieces > 0 THEN round(p_amount / p_pieces, 6) END;
    f.eqty := p_pieces;
    f.equantity := p_weight;
    f.inoutflag := 1;
    f.batchrefid := f.id::text;
    f.srcflowid := p_srcflow;
    f.clientid := p_client;
    f.goodsdate := gd;
    f.danzhong := coalesce(p_from.danzhong, l.danzhong);
    f.dantiji := coalesce(p_from.dantiji, l.dantiji);
    f.zongzhong := p_pieces * coalesce(f.danzhong, 0);
    f.zongtiji := p_pieces * coalesce(f.dantiji, 0);
    f.banshu := coalesce(l.banshu, 0);
    f.ebanshu := coalesce(l.banshu, 0);
    IF p_from.id IS NOT NULL THEN
        f.zhongliangdanwei := p_from.zhongliangdanwei; f.tijidanwei := p_from.tijidanwei;
        f.jifeisuanfa := p_from.jifeisuanfa; f.jijiashuliang := p_from.jijiashuliang;
        f.unitprice := p_from.unitprice; f.chaoqiprice := p_from.chaoqiprice;
        f.ndays := p_from.ndays; f.mianshoudays := p_from.mianshoudays; f.gudingdays := p_from.gudingdays;
        f.nofee := p_from.nofee;
        -- the moved goods are charged from the move on; the batch they left was charged before
        f.jifeifrom := greatest(day, coalesce(p_from.jifeifrom, day));
        f.goodsenddate := day - 1;
    ELSE
        f.zhongliangdanwei := l.zhongliangdanwei; f.tijidanwei := l.tijidanwei;
        f.jifeisuanfa := l.jifeisuanfa; f.jijiashuliang := l.jijiashuliang;
        f.unitprice := CASE WHEN k.handler IN ('coldin') THEN l.unitprice END;
        f.chaoqiprice := l.chaoqiprice;
        f.ndays := l.ndays; f.gudingdays := l.gudingdays;
        f.mianshoudays := coalesce(p_freedays, l.mianshoudays, 0);
        -- the company's own goods are not charged storage
        f.nofee := CASE WHEN p_client = '9999' THEN 1 ELSE p_nofee END;
        f.jifeifrom := gd::date + coalesce(f.mianshoudays, 0);
        f.goodsenddate := gd::date - 1;
    END IF;
    INSERT INTO dbo.detailbillflow SELECT f.*;
    PERFORM kv_balance_add(loc.storeid, l.goodsid, p_client, p_pieces, p_weight, p_amount, 0, 0, 0);
    RETURN f.id;
END $$;

-- The lines of a bill in item order, read in one small statement, so that the set-based
-- bookings work on them with statements whose plans PL/pgSQL keeps (a statement built for the
-- lines table would be planned anew at every posting).
CREATE OR REPLACE FUNCTION kv_bill_lines(p_lines text, p_billid text) RETURNS kv_billd[] LANGUAGE plpgsql STABLE AS $$
DECLARE
    ls kv_billd[];
BEGIN
    -- (the lines of the store's everyday bills by statements that keep their plans)
    IF p_lines = 'storeqgdd' THEN
        SELECT array_agg(ROW(l.*)::kv_billd ORDER BY l.itemno) INTO ls FROM dbo.storeqgdd l WHERE l.billid = p_billid;
    ELSIF p_lines = 'storeqtckd' THEN
        SELECT array_agg(ROW(l.*)::kv_billd ORDER BY l.itemno) INTO ls FROM dbo.storeqtckd l WHERE l.billid = p_billid;
    ELSE
        EXECUTE format('SELECT array_agg(ROW(l.*)::kv_billd ORDER BY l.itemno) FROM dbo.%I l WHERE l.billid = $1', p_lines)
           INTO ls USING p_billid;
    END IF;
    RETURN coalesce(ls, ARRAY[]::kv_billd[]);
END $$;

-- The batches of a whole inbound bill at once, as kv_stock_in writes them one by one: every line
-- with pieces or weight becomes a batch of p_client on the line's place, with the line's tariff,
-- the bill's free days (p_freedays, else the line's) and no-fee mark, in item order; one
-- statement checks the lines, one writes the batches, one adds them to the pending balance.
-- The first line in item order that names no place, no goods or a negative quantity refuses
-- the bill, as the line-by-line booking would. Answers the number of batches. p_final: the
-- posting changes no other balance after this, so the receipts are written to the balance at
-- once (kv_balance_write) rather than through the pending list.
DROP FUNCTION IF EXISTS kv_stock_in_bill(jsonb, billkind, text, integer, integer);
CREATE OR REPLACE FUNCTION kv_stock_in_bill(m jsonb, k billkind, p_client text, p_nofee integer, p_freedays integer,
                                            p_final boolean DEFAULT false)
RETURNS integer LANGUAGE plpgsql AS $$
DECLARE
    ls    kv_billd[] := ARRAY(SELECT l FROM unnest(kv_bill_lines(k.linestable, m->>'billid')) l
                               WHERE NOT (coalesce(l.unitqty, 0) = 0 AND kv_line_weight(l) = 0));
    per   char(6) := kv_period();
    day   date := coalesce((m->>'billdate')::date, current_date);
    bad   record;
    adds  jsonb;
    n     integer;
BEGIN
    SELECT l.goodsid, CASE WHEN coalesce(sh.storeid, s.storeid) IS NULL THEN '的仓库或货架号不存在，不能记帐'
                           WHEN g.goodsid IS NULL THEN '不存在，不能记帐'
                           ELSE '的数量不能为负数' END AS fault
      INTO bad
      FROM unnest(ls) l
      LEFT JOIN dbo.storehuojia sh ON sh.storeidhuojiaid = l.storeid
      LEFT JOIN dbo.store s ON sh.storeidhuojiaid IS NULL AND s.storeid = l.storeid
      LEFT JOIN dbo.goods g ON g.goodsid = l.goodsid
     WHERE coalesce(sh.storeid, s.storeid) IS NULL OR g.goodsid IS NULL
        OR coalesce(l.unitqty, 0) < 0 OR kv_line_weight(l) < 0
     ORDER BY l.itemno LIMIT 1;
    IF bad.fault IS NOT NULL THEN
        PERFORM kv_refuse('货品' || kv_goods_label(bad.goodsid) || bad.fault);
    END IF;
    WITH w AS (
        INSERT INTO dbo.detailbillflow (id, goodsid, inf_costingtypeid, yyyymm, yyyymmbill, billdate, storeid, huojiaid,
                                    storeidhuojiaid, billtype, billid, billcode, billtable, itemno,
                                    inqty, inquantity, inamount, inprice, outqty, outquantity, outamount,
                                    eqty, equantity, caculateflag, inoutflag, batchrefid, clientid, goodsdate,
                                    danzhong, dantiji, zongzhong, zongtiji, banshu, ebanshu, jifeiamt, nofee,
                                    feedone, feeraw, zhongliangdanwei, tijidanwei, jifeisuanfa, jijiashuliang,
                                    unitprice, chaoqiprice, ndays, gudingdays, mianshoudays, jifeifrom, goodsenddate)
        SELECT x.id, x.goodsid, x.inf_costingtypeid, per, m->>'yyyymm', day, x.loc_store, x.loc_rack, x.loc_slot,
               (m->>'billtype')::integer, m->>'billid', m->>'code', k.mastertable, x.itemno,
               x.pieces, x.weight, 0, 0, 0, 0, 0, x.pieces, x.weight, 0, 1, x.id::text, p_client, x.gd,
               x.danzhong, x.dantiji, x.pieces * coalesce(x.danzhong, 0), x.pieces * coalesce(x.dantiji, 0),
               x.pal, x.pal, 0, CASE WHEN p_client = '9999' THEN 1 ELSE p_nofee END, false, 0,
               x.zhongliangdanwei, x.tijidanwei, x.jifeisuanfa, x.jijiashuliang, x.unitprice, x.chaoqiprice,
               x.ndays, x.gudingdays, x.free, x.gd::date + x.free, x.gd::date - 1
          FROM (SELECT nextval('dbo.detailbillflow_id_seq') AS id, y.*
                  FROM (SELECT l.*, coalesce(l.unitqty, 0) AS pieces, kv_line_weight(l) AS weight,
                               coalesce(l.goodsdate, day::timestamp) AS gd, coalesce(l.banshu, 0) AS pal,
                               coalesce(p_freedays, l.mianshoudays, 0) AS free, g.inf_costingtypeid,
                               coalesce(sh.storeid, s.storeid) AS loc_store, sh.huojiaid AS loc_rack,
                               coalesce(sh.storeidhuojiaid, s.storeid) AS loc_slot
                          FROM unnest(ls) l
                          LEFT JOIN dbo.storehuojia sh ON sh.storeidhuojiaid = l.storeid
                          LEFT JOIN dbo.store s ON sh.storeidhuojiaid IS NULL AND s.storeid = l.storeid
                          JOIN dbo.goods g ON g.goodsid = l.goodsid
                         ORDER BY l.itemno) y) x
        RETURNING storeid, goodsid, clientid, inqty, inquantity)
    SELECT sum(g.n), jsonb_object_agg(kv_balance_key(g.storeid, g.goodsid, g.clientid),
                                      jsonb_build_array(g.pieces, g.weight, 0, 0, 0, 0))
      INTO n, adds
      FROM (SELECT storeid, goodsid, clientid, sum(inqty) AS pieces, sum(inquantity) AS weight, count(*) AS n
              FROM w GROUP BY 1, 2, 3) g;
    IF p_final THEN
        PERFORM kv_balance_write(adds);
    ELSE
        PERFORM kv_balance_merge(adds);
    END IF;
    RETURN coalesce(n, 0);
END $$;

-- Where a batch lies, in words: the store's name and the shelf's code, or the store's name.
CREATE OR REPLACE FUNCTION kv_batch_place(b detailbillflow) RETURNS text LANGUAGE sql STABLE AS $$
    SELECT coalesce((SELECT trim(s.storename) || ' ' || trim(h.code) FROM dbo.storehuojia sh
                       JOIN dbo.store s ON s.storeid = sh.storeid JOIN dbo.huojia h ON h.huojiaid = sh.huojiaid
                      WHERE sh.storeidhuojiaid = b.storeidhuojiaid),
                    (SELECT trim(s.storename) FROM dbo.store s WHERE s.storeid = b.storeid),
                    b.storeidhuojiaid)
$$;

-- The day a batch was formed at its place. Goods a transfer moved came there on the transfer's
-- day (BILLDATE of its inbound row), though their batch keeps the older storage date; every
-- other batch (an inbound or opening bill, a purchase, processing or cutting output, a
-- stocktaking surplus) is formed on its goods' storage date, which may lie before its bill's
-- when the paperwork was entered late, and is charged from that day by the fee run. No bill
-- takes from a batch on an earlier day.
CREATE OR REPLACE FUNCTION kv_batch_formed(b detailbillflow) RETURNS timestamp LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN b.srcflowid IS NULL THEN coalesce(b.goodsdate, b.billdate)
                ELSE greatest(b.goodsdate, b.billdate) END
$$;

-- Why a bill may not take from a batch on its day (kv_batch_formed).
CREATE OR REPLACE FUNCTION kv_batch_not_formed(m jsonb, k billkind, b detailbillflow, p_outdate date) RETURNS text
LANGUAGE sql STABLE AS $$
    -- before even the goods' storage date, that is the reason given
    SELECT CASE WHEN p_outdate < b.goodsdate
                THEN format('货品%s在%s的存放日期是%s，出库日期%s早于存放日期，不能出库',
                            kv_goods_label(b.goodsid), kv_batch_place(b),
                            to_char(b.goodsdate, 'YYYY-MM-DD'), to_char(p_outdate, 'YYYY-MM-DD'))
                ELSE format('%s%s的出库日期%s早于货品%s在%s的这批库存由%s%s入库的日期%s，不能出库',
                            k.name, coalesce(m->>'code', ''), to_char(p_outdate, 'YYYY-MM-DD'), kv_goods_label(b.goodsid),
                            kv_batch_place(b), coalesce((SELECT x.name FROM dbo.billkind x WHERE x.mastertable = b.billtable), b.billtable),
                            coalesce(b.billcode, ''), to_char(b.billdate, 'YYYY-MM-DD'))
           END
$$;

-- Taking pieces and weight out of one batch (locked by the caller), worked out without writing
-- it: answers the outbound flow row. The batch as it is left is kv_batch_left, the balances as
-- they are left kv_bals_took; kv_take_write writes both rows and adds the issues to the pending
-- balance. p_period: the open period, when the caller has read it once for all its takes.
DROP FUNCTION IF EXISTS kv_take_row(jsonb, billkind, kv_billd, detailbillflow, numeric, numeric, date, jsonb);
CREATE OR REPLACE FUNCTION kv_take_row(m jsonb, k billkind, l kv_billd, b detailbillflow,
                                       p_pieces numeric, p_weight numeric, p_outdate date, p_bals jsonb,
                                       p_period char(6) DEFAULT NULL)
RETURNS detailbillflow LANGUAGE plpgsql AS $$
DECLARE
    f    detailbillflow;
    cost numeric;
    pal  numeric;
BEGIN
    -- goods cannot leave before the day they were stored, nor before the batch was formed at
    -- its place
    IF p_outdate < b.goodsdate OR p_outdate < kv_batch_formed(b) THEN
        PERFORM kv_refuse(kv_batch_not_formed(m, k, b, p_outdate));
    END IF;
    IF p_pieces >= b.eqty AND b.eqty > 0 THEN
        p_weight := b.equantity;    -- the last pieces take the last weight
        pal := b.ebanshu;
    ELSE
        -- pieces without a weight of their own take their share of the batch's weight, so
        -- what is left keeps its weight per piece
        IF coalesce(p_weight, 0) <= 0 AND p_pieces > 0 AND b.eqty > 0 THEN
            p_weight := round(b.equantity * p_pieces / b.eqty, 3);
        END IF;
        p_weight := least(p_weight, b.equantity);
        pal := least(coalesce(l.banshu, 0), b.ebanshu);
    END IF;
    cost := kv_cost(p_bals, b.storeid, b.goodsid, b.clientid, p_pieces, p_weight);
    f := kv_flow_init();
    f.goodsid := b.goodsid;
    f.inf_costingtypeid := b.inf_costingtypeid;
    f.yyyymm := coalesce(p_period, kv_period());
    f.yyyymmbill := m->>'yyyymm';
    f.billdate := p_outdate;
    f.storeid := b.storeid;
    f.huojiaid := b.huojiaid;
    f.storeidhuojiaid := b.storeidhuojiaid;
    f.billtype := (m->>'billtype')::integer;
    f.billid := m->>'billid';
    f.billcode := m->>'code';
    f.billtable := k.mastertable;
    f.itemno := l.itemno;
    f.outqty := p_pieces;
    f.outquantity := p_weight;
    f.outamount := cost;
    f.outprice := CASE WHEN p_weight > 0 THEN round(cost / p_weight, 6)
                       WHEN p_pieces > 0 THEN round(cost / p_pieces, 6) END;
    f.inoutflag := -1;
    f.batchrefid := b.id::text;
    f.clientid := b.clientid;
    f.goodsdate := b.goodsdate;
    f.danzhong := b.danzhong;
    f.dantiji := b.dantiji;
    f.zongzhong := p_pieces * coalesce(b.danzhong, 0);
    f.zongtiji := p_pieces * coalesce(b.dantiji, 0);
    f.banshu := pal;
    f.zhongliangdanwei := b.zhongliangdanwei; f.tijidanwei := b.tijidanwei;
    f.jifeisuanfa := b.jifeisuanfa; f.jijiashuliang := b.jijiashuliang;
    f.unitprice := b.unitprice; f.chaoqiprice := b.chaoqiprice;
    f.ndays := b.ndays; f.mianshoudays := b.mianshoudays; f.gudingdays := b.gudingdays;
    f.nofee := b.nofee;
    RETURN f;
END $$;

-- The balances a posting reads its costs from (kv_balances_of), less what an outbound row took:
-- the takes of one bill wait in its outbound rows until kv_take_write, and the next take of the
-- same store, goods and owner must see them.
CREATE OR REPLACE FUNCTION kv_bals_took(p_bals jsonb, f detailbillflow) RETURNS jsonb LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    key text := kv_balance_key(f.storeid, f.goodsid, f.clientid);
    b   jsonb := p_bals -> key;
BEGIN
    RETURN p_bals || jsonb_build_object(key, jsonb_build_array(coalesce((b->>0)::numeric, 0) - f.outqty,
                                                               coalesce((b->>1)::numeric, 0) - f.outquantity,
                                                               coalesce((b->>2)::numeric, 0) - f.outamount));
END $$;

-- A batch after an outbound row took from it. Goods leaving on a day already charged: the next
-- fee run recounts the batch from there.
CREATE OR REPLACE FUNCTION kv_batch_left(b detailbillflow, f detailbillflow) RETURNS detailbillflow
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    b.eqty := b.eqty - f.outqty;
    b.equantity := b.equantity - f.outquantity;
    b.ebanshu := b.ebanshu - f.banshu;
    b.feeraw := CASE WHEN f.billdate - 1 < b.goodsenddate THEN NULL ELSE b.feeraw END;
    b.goodsenddate := least(b.goodsenddate, f.billdate - 1);
    RETURN b;
END $$;

-- Writes what a posting took: its outbound rows, and the batches they left as they are now
-- (those that changed), one statement each; the issues go to the pending balance in one step,
-- or (p_final: the posting changes no other balance after this, and holds every batch it
-- takes from) straight to the balance, after the batches as the lock order has it.
DROP FUNCTION IF EXISTS kv_take_write(detailbillflow[], detailbillflow[]);
CREATE OR REPLACE FUNCTION kv_take_write(p_outs detailbillflow[], p_batches detailbillflow[], p_final boolean DEFAULT false)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    adds jsonb := (SELECT jsonb_object_agg(kv_balance_key(o.storeid, o.goodsid, o.clientid),
                                           jsonb_build_array(0, 0, 0, o.pieces, o.weight, o.amount))
                     FROM (SELECT x.storeid, x.goodsid, x.clientid, sum(x.outqty) AS pieces,
                                  sum(x.outquantity) AS weight, sum(x.outamount) AS amount
                             FROM unnest(p_outs) x GROUP BY 1, 2, 3) o);
BEGIN
    IF p_final THEN
        PERFORM kv_balance_write(adds);
    ELSE
        PERFORM kv_balance_merge(adds);
    END IF;
    INSERT INTO dbo.detailbillflow SELECT * FROM unnest(p_outs);
    UPDATE dbo.detailbillflow t
       SET eqty = x.eqty, equantity = x.equantity, ebanshu = x.ebanshu, goodsenddate = x.goodsenddate, feeraw = x.feeraw
      FROM unnest(p_batches) x
     WHERE t.id = x.id
       AND (t.eqty, t.equantity, t.ebanshu, t.goodsenddate, t.feeraw)
           IS DISTINCT FROM (x.eqty, x.equantity, x.ebanshu, x.goodsenddate, x.feeraw);
END $$;

-- Takes pieces (or, with no pieces, weight) of a goods item from batches held in memory
-- (p_batches, oldest storage date first; only those in p_ids when given), oldest first: the
-- batches are left as the takes leave them and the outbound rows added to p_outs. A batch formed
-- after the outbound's day is passed over. Answers the cost and the weight taken; refuses a
-- shortfall (naming a batch passed over, when there is one). p_period as kv_take_row's.
DROP FUNCTION IF EXISTS kv_take_oldest(jsonb, billkind, kv_billd, detailbillflow[], detailbillflow[], bigint[], numeric,
                                       numeric, date, jsonb);
CREATE OR REPLACE FUNCTION kv_take_oldest(m jsonb, k billkind, l kv_billd, INOUT p_batches detailbillflow[],
                                          INOUT p_outs detailbillflow[], p_ids bigint[], p_pieces numeric,
                                          p_weight numeric, p_outdate date, INOUT p_bals jsonb,
                                          OUT cost numeric, OUT weight numeric, p_period char(6) DEFAULT NULL)
LANGUAGE plpgsql AS $$
DECLARE
    b     detailbillflow;
    f     detailbillflow;
    later detailbillflow;
    take  numeric;
    wonly boolean := p_pieces <= 0;
BEGIN
    cost := 0;
    weight := 0;
    FOR i IN 1..coalesce(cardinality(p_batches), 0) LOOP
        EXIT WHEN p_pieces <= 0 AND p_weight <= 0;
        b := p_batches[i];
        CONTINUE WHEN b.eqty <= 0 OR NOT (p_ids IS NULL OR b.id = ANY (p_ids));
        IF kv_batch_formed(b) > p_outdate THEN
            IF later.id IS NULL THEN
                later := b;
            END IF;
            CONTINUE;
        END IF;
        IF p_pieces > 0 THEN
            take := least(p_pieces, b.eqty);
            f := kv_take_row(m, k, l, b, take,
                             CASE WHEN take = p_pieces THEN p_weight ELSE round(p_weight * take / p_pieces, 3) END,
                             p_outdate, p_bals, p_period);
        ELSE
            take := 0;
            f := kv_take_row(m, k, l, b, 0, least(p_weight, b.equantity), p_outdate, p_bals, p_period);
        END IF;
        p_batches[i] := kv_batch_left(b, f);
        p_bals := kv_bals_took(p_bals, f);
        p_outs := p_outs || f;
        p_pieces := p_pieces - take;
        p_weight := greatest(p_weight - f.outquantity, 0);
        cost := cost + f.outamount;
        weight := weight + f.outquantity;
    END LOOP;
    IF p_pieces > 0 OR (wonly AND p_weight > 0.0005) THEN
        IF later.id IS NOT NULL THEN
            PERFORM kv_refuse(kv_batch_not_formed(m, k, later, p_outdate));
        END IF;
        PERFORM kv_refuse('货品' || kv_goods_label(l.goodsid) || '库存不足，不能出库');
    END IF;
END $$;

-- Takes pieces (or, with no pieces, weight) of a goods item from the owner's batches at a
-- store or slot, oldest storage date first; the caller has checked and locked the stock (and
-- names the batches it locked, when not all). Answers the cost and the weight taken.
CREATE OR REPLACE FUNCTION kv_take_fifo(m jsonb, k billkind, l kv_billd, p_owner text, p_location text,
                                        p_pieces numeric, p_weight numeric, p_outdate date,
                                        p_ids bigint[] DEFAULT NULL, OUT cost numeric, OUT weight numeric)
LANGUAGE plpgsql AS $$
DECLARE
    bs detailbillflow[] := ARRAY(SELECT d FROM (
                                     SELECT * FROM kv_batches_at(l.goodsid, p_owner, p_location) d WHERE p_ids IS NULL
                                     UNION ALL
                                     SELECT * FROM dbo.detailbillflow d WHERE p_ids IS NOT NULL AND d.id = ANY (p_ids) AND d.eqty > 0) d
                                  ORDER BY d.goodsdate, d.id);
    r  record;
BEGIN
    r := kv_take_oldest(m, k, l, bs, ARRAY[]::detailbillflow[], NULL, p_pieces, p_weight, p_outdate, kv_balances_of(bs),
                        kv_period());
    PERFORM kv_take_write(r.p_outs, r.p_batches);
    cost := r.cost;
    weight := r.weight;
END $$;

-- Locks every batch with stock of a goods item and owner at a place and answers their ids, for
-- a posting that then reads the place's stock (stocktaking, cutting). A batch that another
-- posting brought in while this one waited for a lock is not in the locking statement's view
-- but would be in the next one's: it is locked in a further round, so that what the caller
-- reads and takes afterwards (only these ids) is all held until it commits.
CREATE OR REPLACE FUNCTION kv_lock_batches_at(p_goods text, p_owner text, p_location text) RETURNS bigint[]
LANGUAGE plpgsql AS $$
DECLARE
    ids  bigint[] := ARRAY[]::bigint[];
    more bigint[];
BEGIN
    LOOP
        SELECT coalesce(array_agg(x.id), ARRAY[]::bigint[]) INTO more FROM (
            SELECT d.id FROM dbo.detailbillflow d
             WHERE d.id IN (SELECT b.id FROM kv_batches_at(p_goods, p_owner, p_location) b) AND d.id <> ALL (ids)
             ORDER BY d.id FOR UPDATE) x;
        EXIT WHEN cardinality(more) = 0;
        ids := ids || more;
    END LOOP;
    RETURN ids;
END $$;

-- Takes the goods of every line of an outbound bill from stock. A line names its batch
-- (BATCHREFID, picked from the stock of a slot) or is served from the owner's batches on its
-- slot or in its store, oldest storage date first. The whole bill is checked before anything
-- is taken: lines of one goods count together, and a shortfall refuses the bill naming the
-- goods and what is missing. Only the batches the bill needs are locked (all of them in one
-- order), so posting costs the same however many batches lie at the place.
-- p_owner: the stock owner; p_lines: the lines table. Each line's cost is written back to it.
-- p_final: nothing after this changes a balance or locks a batch (kv_take_write).
DROP FUNCTION IF EXISTS kv_stock_out(jsonb, billkind, text, text, date);
CREATE OR REPLACE FUNCTION kv_stock_out(m jsonb, k billkind, p_lines text, p_owner text, p_outdate date,
                                        p_final boolean DEFAULT false)
RETURNS numeric LANGUAGE plpgsql AS $$
DECLARE
    l       kv_billd;
    b       detailbillflow;
    loc     record;
    named   bigint[] := ARRAY[]::bigint[];
    ids     bigint[] := ARRAY[]::bigint[];
    taken   jsonb := '{}';       -- place → the batches locked for its lines without a batch
    need    record;
    have    numeric;
    amount  numeric;
    grp     bigint[];
    key     text;
    pieces  numeric;
    weight  numeric;
    takew   numeric;
    cost    numeric;
    total   numeric := 0;
    f       detailbillflow;
    r       record;
    i       integer;
    locked  bigint[];
    short   text[];
    bs      detailbillflow[];
    bids    bigint[];
    bals    jsonb;
    outs    detailbillflow[] := ARRAY[]::detailbillflow[];
    items   text[] := ARRAY[]::text[];
    costs   numeric[] := ARRAY[]::numeric[];
    prices  numeric[] := ARRAY[]::numeric[];
    ls      kv_billd[] := kv_bill_lines(p_lines, m->>'billid');   -- in item order
    per     char(6) := kv_period();   -- the posting holds the period: read once for all takes
    -- what the lines without a batch need of each goods at each place
    needs   CURSOR FOR SELECT x.goodsid, x.storeid, sum(coalesce(x.unitqty, 0)) AS pieces, sum(kv_line_weight(x)) AS weight
                         FROM unnest(ls) x WHERE coalesce(trim(x.batchrefid), '') = ''
                        GROUP BY x.goodsid, x.storeid;
BEGIN
    FOREACH l IN ARRAY ls LOOP
        CONTINUE WHEN coalesce(l.unitqty, 0) = 0 AND kv_line_weight(l) = 0;
        IF coalesce(l.unitqty, 0) < 0 OR kv_line_weight(l) < 0 THEN
            PERFORM kv_refuse('货品' || kv_goods_label(l.goodsid) || '的数量不能为负数');
        END IF;
        IF coalesce(trim(l.batchrefid), '') <> '' THEN
            IF l.batchrefid !~ '^[0-9]{1,18}$' THEN
                PERFORM kv_refuse('货品' || kv_goods_label(l.goodsid) || '的库存批次' || l.batchrefid || '不存在');
            END IF;
            named := named || l.batchrefid::bigint;
        ELSIF (SELECT storeid FROM kv_location(l.storeid)) IS NULL THEN
            PERFORM kv_refuse('货品' || kv_goods_label(l.goodsid) || '的仓库或货架号不存在，不能记帐');
        END IF;
    END LOOP;

    -- the oldest batches that cover each place's need, of those formed by the outbound's day
    FOR need IN needs LOOP
        CONTINUE WHEN need.pieces = 0 AND need.weight = 0;
        grp := ARRAY(SELECT x.id FROM (
                   SELECT d.id, sum(CASE WHEN need.pieces > 0 THEN d.eqty ELSE d.equantity END)
                                    OVER (ORDER BY d.goodsdate, d.id ROWS UNBOUNDED PRECEDING)
                                - CASE WHEN need.pieces > 0 THEN d.eqty ELSE d.equantity END AS before
                     FROM kv_batches_at(need.goodsid, p_owner, need.storeid) d WHERE kv_batch_formed(d) <= p_outdate) x
                 WHERE x.before < CASE WHEN need.pieces > 0 THEN need.pieces ELSE need.weight END);
        ids := ids || grp;
        taken := taken || jsonb_build_object(need.goodsid || chr(1) || need.storeid, to_jsonb(grp));
    END LOOP;
    locked := named || ids;
    PERFORM 1 FROM dbo.detailbillflow WHERE id = ANY (locked) ORDER BY id FOR UPDATE;

    -- named batches: each must be the line's goods of the bill's owner and hold what its lines take
    FOR need IN SELECT x.batchrefid::bigint AS batch, min(x.goodsid) AS goodsid, count(DISTINCT x.goodsid) AS kinds,
                       sum(coalesce(x.unitqty, 0)) AS pieces
                  FROM unnest(ls) x WHERE coalesce(trim(x.batchrefid), '') <> ''
                 GROUP BY x.batchrefid::bigint LOOP
        SELECT * INTO b FROM dbo.detailbillflow WHERE id = need.batch AND inoutflag = 1;
        IF NOT FOUND OR need.kinds > 1 OR b.goodsid <> need.goodsid OR b.clientid IS DISTINCT FROM p_owner THEN
            PERFORM kv_refuse('货品' || kv_goods_label(need.goodsid) || '的库存批次不是本客户的这种货品，不能出库');
        END IF;
        IF need.pieces > b.eqty THEN
            PERFORM kv_refuse(format('货品%s库存不足：出库%s件，批次只有%s件，缺少%s件',
                                     kv_goods_label(need.goodsid), trim_scale(need.pieces), trim_scale(b.eqty),
                                     trim_scale(need.pieces - b.eqty)));
        END IF;
    END LOOP;

    -- lines without a batch: what the locked batches of the place hold, less what the named
    -- batches there already give (all places in one statement); where they no longer cover it
    -- (another bill took from them meanwhile), all the owner's batches of the place are locked
    -- and counted
    SELECT coalesce(array_agg(n.key), ARRAY[]::text[]) INTO short FROM (
             SELECT nd.goodsid || chr(1) || nd.storeid AS key, nd.pieces, nd.weight,
                    ARRAY(SELECT jsonb_array_elements_text(taken -> (nd.goodsid || chr(1) || nd.storeid))::bigint) AS grp
               FROM (SELECT x.goodsid, x.storeid, sum(coalesce(x.unitqty, 0)) AS pieces, sum(kv_line_weight(x)) AS weight
                       FROM unnest(ls) x WHERE coalesce(trim(x.batchrefid), '') = ''
                      GROUP BY x.goodsid, x.storeid) nd
              WHERE nd.pieces <> 0 OR nd.weight <> 0) n
     WHERE coalesce((SELECT sum(CASE WHEN n.pieces > 0 THEN d.eqty ELSE d.equantity END) FROM dbo.detailbillflow d
                      WHERE d.id = ANY (n.grp) AND d.eqty > 0), 0)
           - coalesce((SELECT sum(CASE WHEN n.pieces > 0 THEN coalesce(x.unitqty, 0) ELSE 0 END)
                         FROM unnest(ls) x WHERE x.batchrefid = ANY (n.grp::text[])), 0)
           < CASE WHEN n.pieces > 0 THEN n.pieces ELSE n.weight END;
    FOR need IN needs LOOP
        EXIT WHEN cardinality(short) = 0;
        key := need.goodsid || chr(1) || need.storeid;
        CONTINUE WHEN NOT key = ANY (short);
        amount := CASE WHEN need.pieces > 0 THEN need.pieces ELSE need.weight END;
        FOR i IN 1..2 LOOP
            IF i = 1 THEN
                grp := ARRAY(SELECT jsonb_array_elements_text(taken -> key)::bigint);
            ELSE
                grp := ARRAY(SELECT d.id FROM kv_batches_at(need.goodsid, p_owner, need.storeid) d ORDER BY d.id);
                PERFORM 1 FROM dbo.detailbillflow WHERE id = ANY (grp) ORDER BY id FOR UPDATE;
                locked := locked || grp;
            END IF;
            have := coalesce((SELECT sum(CASE WHEN need.pieces > 0 THEN d.eqty ELSE d.equantity END) FROM dbo.detailbillflow d
                               WHERE d.id = ANY (grp) AND d.eqty > 0 AND kv_batch_formed(d) <= p_outdate), 0)
                    - coalesce((SELECT sum(CASE WHEN need.pieces > 0 THEN coalesce(x.unitqty, 0) ELSE 0 END)
                                  FROM unnest(ls) x WHERE x.batchrefid = ANY (grp::text[])), 0);
            EXIT WHEN have >= amount;
        END LOOP;
        IF amount > have THEN
            -- stock the place has only since after the outbound's day
            SELECT d.* INTO b FROM dbo.detailbillflow d WHERE d.id = ANY (grp) AND d.eqty > 0 AND kv_batch_formed(d) > p_outdate
             ORDER BY d.goodsdate, d.id LIMIT 1;
            IF FOUND THEN
                PERFORM kv_refuse(kv_batch_not_formed(m, k, b, p_outdate));
            END IF;
            PERFORM kv_refuse(format('货品%s库存不足：出库%s%s，库存只有%s%s，缺少%s%s',
                                     kv_goods_label(need.goodsid),
                                     trim_scale(amount), CASE WHEN need.pieces > 0 THEN '件' ELSE '' END,
                                     trim_scale(greatest(have, 0)), CASE WHEN need.pieces > 0 THEN '件' ELSE '' END,
                                     trim_scale(amount - greatest(have, 0)), CASE WHEN need.pieces > 0 THEN '件' ELSE '' END));
        END IF;
        taken := taken || jsonb_build_object(key, to_jsonb(grp));
    END LOOP;

    -- take: named batches first, then the oldest stock. Worked out on the locked batches read
    -- once, then written in one statement each, so that they are held no longer than needed.
    bs := ARRAY(SELECT d FROM dbo.detailbillflow d WHERE d.id = ANY (locked) ORDER BY d.goodsdate, d.id);
    bids := ARRAY(SELECT x.id FROM unnest(bs) x);
    bals := kv_balances_of(bs);
    FOR l IN SELECT * FROM unnest(ls) x ORDER BY (coalesce(trim(x.batchrefid), '') = ''), x.itemno LOOP
        pieces := coalesce(l.unitqty, 0);
        weight := kv_line_weight(l);
        CONTINUE WHEN pieces = 0 AND weight = 0;
        IF coalesce(trim(l.batchrefid), '') <> '' THEN
            i := array_position(bids, l.batchrefid::bigint);
            b := bs[i];
            f := kv_take_row(m, k, l, b, pieces,
                             CASE WHEN coalesce(l.quantity, 0) <> 0 THEN kv_kg(l.quantity)
                                  ELSE pieces * coalesce(b.danzhong, l.danzhong, 0) END, p_outdate, bals, per);
            bs[i] := kv_batch_left(b, f);
            bals := kv_bals_took(bals, f);
            outs := outs || f;
            cost := f.outamount;
            takew := f.outquantity;
        ELSE
            r := kv_take_oldest(m, k, l, bs, outs,
                                ARRAY(SELECT jsonb_array_elements_text(taken -> (l.goodsid || chr(1) || l.storeid))::bigint),
                                pieces, weight, p_outdate, bals, per);
            bs := r.p_batches;
            outs := r.p_outs;
            bals := r.p_bals;
            cost := r.cost;
            takew := r.weight;
        END IF;
        items := items || l.itemno::text;
        costs := costs || cost;
        prices := prices || kv_line_costprice(l.quantity, cost, takew);
        total := total + cost;
    END LOOP;
    PERFORM kv_take_write(outs, bs, p_final);
    IF p_lines = 'storeqtckd' THEN
        UPDATE dbo.storeqtckd t SET cbamt = x.cost, aprice = x.price
          FROM unnest(items, costs, prices) x (itemno, cost, price)
         WHERE t.itemno = x.itemno;
    ELSE
        EXECUTE format('UPDATE dbo.%I l SET cbamt = x.cost, aprice = x.price
                          FROM unnest($1::text[], $2::numeric[], $3::numeric[]) x (itemno, cost, price)
                         WHERE l.itemno = x.itemno', p_lines)
          USING items, costs, prices;
    END IF;
    RETURN total;
END $$;
