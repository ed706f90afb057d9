-- Bookings of the bills that move stock. Each kv_post_<kind>(master as jsonb, kind) runs inside
-- STORE_Tally with the master row locked; kv_refuse ends it with a reason and undoes it all.

CREATE OR REPLACE FUNCTION kv_require(p_value text, p_msg text) RETURNS text LANGUAGE plpgsql AS $$
BEGIN
    IF coalesce(trim(p_value), '') = '' THEN
        PERFORM kv_refuse(p_msg);
    END IF;
    RETURN trim(p_value);
END $$;

-- Loose-storage and package-storage inbound: every goods line becomes a batch of the client on
-- its shelf slot, with the tariff of the line. The free days of the bill (INVOICEAMT) and its
-- no-fee mark go with the batches; package storage is paid by its contract, not by the day.
-- The fee lines are owed by the client.
CREATE OR REPLACE FUNCTION kv_post_coldin(m jsonb, k billkind) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    v_client text := kv_require(m->>'clientid', '请先选择客户，再记帐');
    nofee  integer := CASE WHEN k.mastertable = 'storebcrkm' OR coalesce((m->>'bujilengcangfeiflag')::integer, 0) = 1
                           THEN 1 ELSE 0 END;
    free   integer := nullif(trunc(coalesce((m->>'invoiceamt')::numeric, 0)), 0);
BEGIN
    IF kv_stock_in_bill(m, k, v_client, nofee, free, p_final => true) = 0 THEN
        PERFORM kv_refuse('单据没有入库的货品，不能记帐');
    END IF;
    PERFORM kv_client_flow(m, k, v_client, 1, kv_fee_total(k, m->>'billid'), 0, '杂费');
END $$;

-- Loose-storage and package-storage outbound: the goods leave the client's batches on the
-- outbound date; the fee lines are owed by the client (booked first, so that the batches are
-- locked as late as possible).
CREATE OR REPLACE FUNCTION kv_post_coldout(m jsonb, k billkind) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    v_client text := kv_require(m->>'clientid', '请先选择客户，再记帐');
BEGIN
    PERFORM kv_client_flow(m, k, v_client, 1, kv_fee_total(k, m->>'billid'), 0, '杂费');
    PERFORM kv_stock_out(m, k, k.linestable, v_client,
                         coalesce((m->>'invoicedate')::date, (m->>'billdate')::date, current_date), p_final => true);
END $$;

-- Store transfer: each line's goods leave their batch and form a new batch of the same client
-- on the target slot (INSTOREID), keeping storage date and tariff; storage already charged on
-- the old batch is not charged again.
CREATE OR REPLACE FUNCTION kv_post_transfer(m jsonb, k billkind) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    v_client text := kv_require(m->>'clientid', '请先选择客户，再记帐');
    l      kv_billd;
    o      detailbillflow;
    src    detailbillflow;
    day    date := coalesce((m->>'invoicedate')::date, (m->>'billdate')::date, current_date);
BEGIN
    FOR l IN EXECUTE format('SELECT * FROM dbo.%I WHERE billid = $1', k.linestable) USING m->>'billid' LOOP
        IF (SELECT storeid FROM kv_location(l.instoreid)) IS NULL THEN
            PERFORM kv_refuse('货品' || kv_goods_label(l.goodsid) || '的调入仓库或货架号不存在，不能记帐');
        END IF;
    END LOOP;
    PERFORM kv_stock_out(m, k, k.linestable, v_client, day);
    FOR o IN SELECT * FROM dbo.detailbillflow
              WHERE billid = m->>'billid' AND billtable = k.mastertable AND inoutflag = -1 ORDER BY id LOOP
        EXECUTE format('SELECT * FROM dbo.%I WHERE itemno = $1', k.linestable) INTO l USING o.itemno;
        SELECT * INTO src FROM dbo.detailbillflow WHERE id = o.batchrefid::bigint;
        l.banshu := o.banshu;
        PERFORM kv_stock_in(m, k, l, v_client, l.instoreid, o.outqty, o.outquantity, o.outamount,
                            p_from => src, p_srcflow => o.id, p_day => day);
    END LOOP;
    PERFORM kv_client_flow(m, k, v_client, 1, kv_fee_total(k, m->>'billid'), 0, '杂费');
END $$;

-- Freight of a trade bill owed to its two carriers, when the company pays it; answers the
-- freight advanced for the other party otherwise.
CREATE OR REPLACE FUNCTION kv_freight(m jsonb, k billkind, p_weight numeric) RETURNS numeric
LANGUAGE plpgsql AS $$
DECLARE
    chache numeric := kv_money(p_weight * coalesce((m->>'chacheprice')::numeric, 0));
    panyun numeric := kv_money(p_weight * coalesce((m->>'panyunprice')::numeric, 0));
BEGIN
    IF coalesce(nullif(trim(m->>'yunfeizhifufx'), ''), '我方支付运费') = '我方支付运费' THEN
        IF coalesce(trim(m->>'chachesid'), '') <> '' THEN
            PERFORM kv_carrier_flow(m, k, trim(m->>'chachesid'), chache, 0, '叉车费');
        END IF;
        IF coalesce(trim(m->>'panyunsid'), '') <> '' THEN
            PERFORM kv_carrier_flow(m, k, trim(m->>'panyunsid'), panyun, 0, '盘运费');
        END IF;
        RETURN 0;
    END IF;
    RETURN chache + panyun;
END $$;

-- Purchase inbound: the goods enter the company's stock (or the client's named on the bill) at
-- their purchase amount; the vendor is owed the goods with tax, the fee lines, the other costs
-- and freight it advanced. A cash purchase is paid at once from its account. Lines taken over
-- from a purchase order count as executed on it.
CREATE OR REPLACE FUNCTION kv_post_purchase(m jsonb, k billkind) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    v_owner  text := coalesce(nullif(trim(m->>'clientid'), ''), '9999');
    v_vendor text := kv_require(m->>'vendorid', '请先选择供应商，再记帐');
    l      kv_billd;
    goods  numeric := 0;
    weight numeric := 0;
    total  numeric;
    n      integer := 0;
BEGIN
    PERFORM kv_lock_order_lines(k, m->>'billid', 'storecgddd');
    FOR l IN EXECUTE format('SELECT * FROM dbo.%I WHERE billid = $1 ORDER BY itemno', k.linestable) USING m->>'billid' LOOP
        CONTINUE WHEN coalesce(l.unitqty, 0) = 0 AND kv_line_weight(l) = 0;
        PERFORM kv_stock_in(m, k, l, v_owner, l.storeid, coalesce(l.unitqty, 0), kv_line_weight(l), kv_line_amount(l));
        goods := goods + kv_line_taxamount(l);
        weight := weight + coalesce(l.quantity, 0);
        n := n + 1;
        PERFORM kv_execute_order_line(m, k, 'storecgddd', l);
    END LOOP;
    IF n = 0 THEN
        PERFORM kv_refuse('单据没有入库的货品，不能记帐');
    END IF;
    total := goods + kv_fee_total(k, m->>'billid') + coalesce((m->>'qitafeiyong')::numeric, 0)
             + kv_freight(m, k, weight);
    PERFORM kv_vendor_flow(m, k, v_vendor, coalesce((m->>'vendorflag')::integer, 1), total, 0);
    EXECUTE format('UPDATE dbo.%I SET sumamt = $2 WHERE billid = $1', k.mastertable) USING m->>'billid', total;
    IF coalesce((m->>'sflag')::integer, 0) = 1 AND coalesce(trim(m->>'bankid'), '') <> '' THEN
        PERFORM kv_vendor_flow(m, k, v_vendor, coalesce((m->>'vendorflag')::integer, 1), 0, total, '现款采购');
        PERFORM kv_bank_flow(m, k, trim(m->>'bankid'), 0, total, '现款采购');
        PERFORM kv_delta(m, k, k.mastertable, 'billid', m->>'billid', 'discamt', total);
    END IF;
END $$;

-- Sales outbound: the goods leave the owner's batches (the company's own unless the bill names
-- another owner) at cost; the customer (NEWCLIENTID, else the owner) owes the goods and the fee
-- lines. Lines taken over from a sales order count as executed on it.
CREATE OR REPLACE FUNCTION kv_post_sales(m jsonb, k billkind) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    v_owner    text := coalesce(nullif(trim(m->>'clientid'), ''), '9999');
    v_customer text := coalesce(nullif(trim(m->>'newclientid'), ''), v_owner);
    l        kv_billd;
    total    numeric := 0;
BEGIN
    PERFORM kv_lock_order_lines(k, m->>'billid', 'storexsddd');
    PERFORM kv_stock_out(m, k, k.linestable, v_owner,
                         coalesce((m->>'invoicedate')::date, (m->>'billdate')::date, current_date));
    FOR l IN EXECUTE format('SELECT * FROM dbo.%I WHERE billid = $1', k.linestable) USING m->>'billid' LOOP
        total := total + kv_line_taxamount(l);
        PERFORM kv_execute_order_line(m, k, 'storexsddd', l);
    END LOOP;
    total := total + kv_fee_total(k, m->>'billid');
    PERFORM kv_client_flow(m, k, v_customer, coalesce((m->>'clientflag')::integer, 1), total, 0);
    EXECUTE format('UPDATE dbo.%I SET sumamt = $2 WHERE billid = $1', k.mastertable) USING m->>'billid', total;
END $$;
