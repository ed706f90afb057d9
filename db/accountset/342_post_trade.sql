-- Bookings of the other stock bills, the direct shipment, orders and contracts.

-- Stocktaking: each line's counted pieces and weight (tons) against the company's stock of the
-- goods in the line's store when the bill is posted; a surplus enters stock at the average cost,
-- a shortage leaves it.
CREATE OR REPLACE FUNCTION kv_post_stocktake(m jsonb, k billkind) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    l    kv_billd;
    st   record;
    loc  record;
    ids  bigint[];
    dp   numeric;
    dw   numeric;
    avg  numeric;
    day  date := coalesce((m->>'billdate')::date, current_date);
BEGIN
    FOR l IN EXECUTE format('SELECT * FROM dbo.%I WHERE billid = $1 ORDER BY itemno', k.linestable) USING m->>'billid' LOOP
        SELECT * INTO loc FROM kv_location(l.storeid);
        IF loc.storeid IS NULL THEN
            PERFORM kv_refuse('货品' || kv_goods_label(l.goodsid) || '的仓库不存在，不能记帐');
        END IF;
        -- the book stock is what the locked batches hold
        ids := kv_lock_batches_at(l.goodsid, '9999', l.storeid);
        SELECT coalesce(sum(d.eqty), 0) AS pieces, coalesce(sum(d.equantity), 0) AS weight INTO st
          FROM dbo.detailbillflow d WHERE d.id = ANY (ids) AND d.eqty > 0;
        dp := coalesce(l.unitqty, 0) - st.pieces;
        dw := kv_kg(l.quantity) - st.weight;
        IF dp > 0 OR (dp = 0 AND dw > 0) THEN
            SELECT e.eprice INTO avg FROM get_eprice(l.goodsid, loc.storeid) e;
            PERFORM kv_stock_in(m, k, l, '9999', l.storeid, dp, greatest(dw, 0), round(avg * greatest(dw, 0), 2));
        ELSIF dp < 0 OR dw < 0 THEN
            PERFORM kv_take_fifo(m, k, l, '9999', l.storeid, greatest(-dp, 0), greatest(-dw, 0), day, ids);
        END IF;
    END LOOP;
END $$;

-- Opening stock, other inbound: the company's goods enter stock at their line amount.
CREATE OR REPLACE FUNCTION kv_post_opening(m jsonb, k billkind) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    l kv_billd;
    n integer := 0;
BEGIN
    FOR l IN EXECUTE format('SELECT * FROM dbo.%I WHERE billid = $1 ORDER BY itemno', k.linestable) USING m->>'billid' LOOP
        CONTINUE WHEN coalesce(l.unitqty, 0) = 0 AND kv_line_weight(l) = 0;
        l.disc := 100;
        PERFORM kv_stock_in(m, k, l, '9999', l.storeid, coalesce(l.unitqty, 0), kv_line_weight(l), kv_line_amount(l));
        n := n + 1;
    END LOOP;
    IF n = 0 THEN
        PERFORM kv_refuse('单据没有入库的货品，不能记帐');
    END IF;
END $$;

CREATE OR REPLACE FUNCTION kv_post_otherin(m jsonb, k billkind) RETURNS void LANGUAGE sql AS $$
    SELECT kv_post_opening(m, k)
$$;

-- Processing for a client: the products enter the client's stock (the company's when the
-- party is a vendor) and the client owes the processing fee (INVOICEAMT).
CREATE OR REPLACE FUNCTION kv_post_processing(m jsonb, k billkind) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    v_client text := kv_require(m->>'clientid', '请先选择客户，再记帐');
    flag   integer := coalesce((m->>'clientflag')::integer, 1);
    v_owner  text := CASE WHEN flag = 1 THEN v_client ELSE '9999' END;
    l      kv_billd;
BEGIN
    FOR l IN EXECUTE format('SELECT * FROM dbo.%I WHERE billid = $1 ORDER BY itemno', k.linestable) USING m->>'billid' LOOP
        CONTINUE WHEN coalesce(l.unitqty, 0) = 0 AND kv_line_weight(l) = 0;
        l.disc := 100;
        PERFORM kv_stock_in(m, k, l, v_owner, l.storeid, coalesce(l.unitqty, 0), kv_line_weight(l),
                            CASE WHEN v_owner = '9999' THEN kv_line_amount(l) ELSE 0 END);
    END LOOP;
    PERFORM kv_client_flow(m, k, v_client, flag, coalesce((m->>'invoiceamt')::numeric, 0), 0, '加工费');
END $$;

-- Cutting: the source goods of the head (STOREID, GOODSID, SUMQTY pieces, INVOICEAMT tons)
-- leave the company's stock; the products on the lines enter it carrying the source's cost and
-- the processing cost (DISCAMT), shared by their line amounts (by weight when they have none).
CREATE OR REPLACE FUNCTION kv_post_cutting(m jsonb, k billkind) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    src    kv_billd;
    l      kv_billd;
    taken  record;
    total  numeric;
    basis  numeric;
    share  numeric;
    left_  numeric;
    n      integer;
    i      integer := 0;
    day    date := coalesce((m->>'billdate')::date, current_date);
BEGIN
    src.itemno := NULL;
    src.goodsid := kv_require(m->>'goodsid', '请先选择领料的钢材，再记帐');
    src.storeid := kv_require(m->>'storeid', '请先选择领料仓库，再记帐');
    SELECT * INTO taken FROM kv_take_fifo(m, k, src, '9999', src.storeid, coalesce((m->>'sumqty')::numeric, 0),
                                          kv_kg((m->>'invoiceamt')::numeric), day,
                                          kv_lock_batches_at(src.goodsid, '9999', src.storeid));
    total := taken.cost + coalesce((m->>'discamt')::numeric, 0);
    EXECUTE format('SELECT count(*), coalesce(sum(kv_money(coalesce(unitprice, 0) * CASE WHEN coalesce(pricetype, 1) = 0
                                    THEN coalesce(unitqty, 0) ELSE coalesce(quantity, 0) END)), 0)
                      FROM dbo.%I WHERE billid = $1', k.linestable) INTO n, basis USING m->>'billid';
    IF n = 0 THEN
        PERFORM kv_refuse('单据没有切割的成品，不能记帐');
    END IF;
    left_ := total;
    FOR l IN EXECUTE format('SELECT * FROM dbo.%I WHERE billid = $1 ORDER BY itemno', k.linestable) USING m->>'billid' LOOP
        i := i + 1;
        l.disc := 100;
        IF i = n THEN
            share := left_;
        ELSIF basis <> 0 THEN
            share := round(total * kv_line_amount(l) / basis, 2);
        ELSE
            share := round(total / n, 2);
        END IF;
        left_ := left_ - share;
        PERFORM kv_stock_in(m, k, l, '9999', l.storeid, coalesce(l.unitqty, 0), kv_line_weight(l), share);
    END LOOP;
END $$;

-- Purchase return: the goods leave the company's stock; the vendor is owed less. With a cash
-- refund (SFLAG 1) the vendor pays the amount back into the account instead.
CREATE OR REPLACE FUNCTION kv_post_purchasereturn(m jsonb, k billkind) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    v_vendor text := kv_require(m->>'vendorid', '请先选择供应商，再记帐');
    flag   integer := coalesce((m->>'vendorflag')::integer, 1);
    l      kv_billd;
    total  numeric := 0;
BEGIN
    PERFORM kv_stock_out(m, k, k.linestable, '9999', coalesce((m->>'billdate')::date, current_date));
    FOR l IN EXECUTE format('SELECT * FROM dbo.%I WHERE billid = $1', k.linestable) USING m->>'billid' LOOP
        total := total + kv_line_taxamount(l);
    END LOOP;
    IF coalesce((m->>'sflag')::integer, 0) = 1 THEN
        PERFORM kv_bank_flow(m, k, kv_require(m->>'bankid', '退还现款须选择收款帐户'), total, 0, '采购退货退款');
        PERFORM kv_vendor_flow(m, k, v_vendor, flag, -total, -total, '采购退货退款');
    ELSE
        PERFORM kv_vendor_flow(m, k, v_vendor, flag, -total, 0, '采购退货');
    END IF;
    EXECUTE format('UPDATE dbo.%I SET sumamt = $2 WHERE billid = $1', k.mastertable) USING m->>'billid', total;
END $$;

-- Direct shipment: no stock moves; the vendor is owed the purchase amounts, the client owes the
-- sales amounts with tax, the other costs and the freight advanced for it; the carriers are owed
-- the freight the company pays.
CREATE OR REPLACE FUNCTION kv_post_direct(m jsonb, k billkind) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    v_client text := kv_require(m->>'clientid', '请先选择客户，再记帐');
    v_vendor text := kv_require(m->>'vendorid', '请先选择供应商，再记帐');
    l      kv_billd;
    buy    numeric := 0;
    sell   numeric := 0;
    weight numeric := 0;
BEGIN
    PERFORM kv_lock_order_lines(k, m->>'billid', 'storexsddd');
    FOR l IN EXECUTE format('SELECT * FROM dbo.%I WHERE billid = $1 ORDER BY itemno', k.linestable) USING m->>'billid' LOOP
        buy := buy + kv_money(coalesce(l.cgunitprice, 0)
                              * CASE WHEN coalesce(l.pricetype, 1) = 0 THEN coalesce(l.unitqty, 0) ELSE kv_line_priced(l) END);
        sell := sell + kv_line_taxamount(l);
        weight := weight + coalesce(l.quantity, 0);
        PERFORM kv_execute_order_line(m, k, 'storexsddd', l);
    END LOOP;
    sell := sell + coalesce((m->>'qitafeiyong')::numeric, 0) + kv_freight(m, k, weight);
    PERFORM kv_vendor_flow(m, k, v_vendor, coalesce((m->>'vendorflag')::integer, 1), buy, 0, '直发采购');
    PERFORM kv_client_flow(m, k, v_client, coalesce((m->>'clientflag')::integer, 1), sell, 0, '直发销售');
    EXECUTE format('UPDATE dbo.%I SET cgsumamt = $2, vendorhksum = $3 WHERE billid = $1', k.mastertable)
      USING m->>'billid', buy, sell;
END $$;

-- Orders are booked by the bills that execute them; posting only marks them.
CREATE OR REPLACE FUNCTION kv_post_order(m jsonb, k billkind) RETURNS void LANGUAGE sql AS $$
    SELECT
$$;

-- Rented-storage contract: becomes the client's current contract (the client list carries its
-- number and key for the loose-storage bills).
CREATE OR REPLACE FUNCTION kv_post_rentcontract(m jsonb, k billkind) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    v_client text := kv_require(m->>'clientid', '请先选择客户，再记帐');
BEGIN
    UPDATE dbo.client
       SET hetongbh = coalesce(nullif(m->>'hetongbh', ''), m->>'code'), hetongbillid = m->>'billid',
           hetongdate = coalesce((m->>'begindate')::date, (m->>'billdate')::date), zucangtypename = '零仓租仓'
     WHERE clientid = v_client;
    IF NOT FOUND THEN
        PERFORM kv_refuse('客户不存在，不能记帐');
    END IF;
END $$;

-- Un-posted: the client's current contract is its latest other posted one, or none. The client
-- row is locked before the contracts are read (postings of the client's contracts write it),
-- so that two contracts un-posted at once never leave the other one current.
CREATE OR REPLACE FUNCTION kv_unpost_rentcontract(m jsonb, k billkind) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    c storezchym;
BEGIN
    PERFORM 1 FROM dbo.client WHERE clientid = m->>'clientid' FOR UPDATE;
    SELECT * INTO c FROM dbo.storezchym
     WHERE clientid = m->>'clientid' AND flagpost = 1 AND billid <> m->>'billid'
     ORDER BY coalesce(begindate, billdate) DESC, postseq DESC LIMIT 1;
    UPDATE dbo.client
       SET hetongbh = coalesce(nullif(c.hetongbh, ''), c.code), hetongbillid = c.billid,
           hetongdate = coalesce(c.begindate, c.billdate), zucangtypename = CASE WHEN c.billid IS NOT NULL THEN '零仓租仓' END
     WHERE clientid = m->>'clientid' AND hetongbillid = m->>'billid';
END $$;

-- Package-storage contract: its rent is charged month by month by the fee run.
CREATE OR REPLACE FUNCTION kv_post_packcontract(m jsonb, k billkind) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    PERFORM kv_require(m->>'clientid', '请先选择客户，再记帐');
    IF (m->>'begindate') IS NULL OR (m->>'enddate') IS NULL THEN
        PERFORM kv_refuse('请输入租仓开始日期与结束日期，再记帐');
    END IF;
END $$;

-- A package-storage contract whose rent has been charged stays posted.
CREATE OR REPLACE FUNCTION kv_unpost_check_packcontract(m jsonb, k billkind) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM dbo.clientbillflow WHERE billid = m->>'billid' AND billtable = k.mastertable AND runid IS NOT NULL) THEN
        PERFORM kv_refuse('此合约已经计算租金，不能取消记帐');
    END IF;
END $$;
