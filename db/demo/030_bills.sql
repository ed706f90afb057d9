-- Demo bills: a rented-storage contract of 上海海鲜批发 with its own prices and fee items, a
-- package-storage contract of 绿野果蔬 over two slots, and goods of 江苏肉联厂 in store; all posted.
DO $$
DECLARE
    today  date := current_date;
    period char(6) := to_char(current_date, 'YYYYMM');
    id     text;
    r      record;
BEGIN
    -- rented-storage contract
    id := (SELECT r_keyvalue FROM getkeyvalue('STOREZCHYM'));
    INSERT INTO storezchym (billid, code, billtype, billdate, yyyymm, makeman, clientid, clientflag,
                            begindate, enddate, hetongbh, memo)
    VALUES (id, (SELECT bill_no_selfd FROM get_bill_no('STOREZCHYM', today::text, 'ZC')), 31, today, period,
            '系统管理员', '00000001', 1, date_trunc('year', today)::date, (date_trunc('year', today) + interval '2 years - 1 day')::date,
            'HT-2024-001', '水产冷冻按合同价');
    INSERT INTO storezchyd (itemno, billid, goodstypedjid, unitprice, chaoqiprice, goodsid, goodsdate, unitqty) VALUES
        ((SELECT r_keyvalue FROM getkeyvalue('STOREZCHYD')), id, '00000001', 0.015, 0.025, '00000001', today, 1),
        ((SELECT r_keyvalue FROM getkeyvalue('STOREZCHYD')), id, '00000002', 7.5, 0, '00000001', today, 1);
    INSERT INTO storezchys (itemno, billid, zafeidjid, unitprice) VALUES
        ((SELECT r_keyvalue FROM getkeyvalue('STOREZCHYS')), id, '00000001', 0.4),
        ((SELECT r_keyvalue FROM getkeyvalue('STOREZCHYS')), id, '00000002', 12);
    SELECT * INTO r FROM store_tally(id, 'STOREZCHYM');
    IF r.flagreturn00 <> 2 THEN RAISE EXCEPTION 'demo contract: %', r.returnstring00; END IF;

    -- package-storage contract over two slots of the cold room
    id := (SELECT r_keyvalue FROM getkeyvalue('STOREBCHYM'));
    INSERT INTO storebchym (billid, code, billtype, billdate, yyyymm, makeman, clientid, clientflag,
                            begindate, enddate, hetongbh, zucangtype, zucangprice, zucangqty, sumamt)
    VALUES (id, (SELECT bill_no_selfd FROM get_bill_no('STOREBCHYM', today::text, 'BY')), 31, today, period,
            '系统管理员', '00000003', 1, date_trunc('month', today)::date,
            (date_trunc('month', today) + interval '1 year - 1 day')::date, 'BC-2024-001', 1, 1200, 2, 0);
    INSERT INTO storebchyd (itemno, billid, storeid, goodsid, goodsdate, unitqty) VALUES
        ((SELECT r_keyvalue FROM getkeyvalue('STOREBCHYD')), id, '0200000005', '00000001', today, 1),
        ((SELECT r_keyvalue FROM getkeyvalue('STOREBCHYD')), id, '0200000006', '00000001', today, 1);
    INSERT INTO storebchys (itemno, billid, zafeidjid, unitprice) VALUES
        ((SELECT r_keyvalue FROM getkeyvalue('STOREBCHYS')), id, '00000003', 18);
    SELECT * INTO r FROM store_tally(id, 'STOREBCHYM');
    IF r.flagreturn00 <> 2 THEN RAISE EXCEPTION 'demo package contract: %', r.returnstring00; END IF;

    -- goods of 江苏肉联厂 in the freezer
    id := (SELECT r_keyvalue FROM getkeyvalue('STOREQGDM'));
    INSERT INTO storeqgdm (billid, code, billtype, billdate, yyyymm, makeman, clientid, sumqty, sumamt, memo)
    VALUES (id, (SELECT bill_no_selfd FROM get_bill_no('STOREQGDM', today::text, 'QG')), 201, today, period,
            '系统管理员', '00000002', 120, 60, '演示入库');
    INSERT INTO storeqgdd (itemno, billid, goodsid, storeid, goodsdate, unitqty, danzhong, banshu,
                           zhongliangdanwei, tijidanwei, jijiashuliang, jifeisuanfa, unitprice, chaoqiprice, ndays, gudingdays)
    SELECT kv_pad(kv_next('STOREQGDD'), 8), id, v.goodsid, v.slot, today, v.qty, 25, v.pallets,
           t.zhongliangdanwei, t.tijidanwei, t.jijiashuliang, t.jifeisuanfa, t.unitprice, t.chaoqiprice, t.ndays, t.gudingdays
      FROM (VALUES ('00000003', '0100000001', 80, 4), ('00000004', '0100000002', 40, 2)) v (goodsid, slot, qty, pallets)
      JOIN goods g ON g.goodsid = v.goodsid
      JOIN goodstypedj t ON t.goodstypedjid = g.goodstypedjid;
    INSERT INTO storeqgds (itemno, billid, zafeidjid, unitprice, unitqty) VALUES
        ((SELECT r_keyvalue FROM getkeyvalue('STOREQGDS')), id, '00000001', 0.5, 120);
    SELECT * INTO r FROM store_tally(id, 'STOREQGDM');
    IF r.flagreturn00 <> 2 THEN RAISE EXCEPTION 'demo inbound: %', r.returnstring00; END IF;
END $$;

-- Money: apples bought from 舟山水产 and sold twice to 江苏肉联厂 (both want invoices), part of
-- the purchase paid, part of the client's opening receivable and first sale received, an
-- invoice registered for the first sale and an electricity bill paid in cash; all posted, so
-- that every money window opens on rows and the second sale stays open.
DO $$
DECLARE
    today  date := current_date;
    period char(6) := to_char(current_date, 'YYYYMM');
    buy    text;
    sale1  text;
    sale2  text;
    id     text;
    r      record;

BEGIN
    buy := (SELECT r_keyvalue FROM getkeyvalue('STORECGRKM'));
    -- heads carry their pieces and lines their weight unit, as the windows write them
    INSERT INTO storecgrkm (billid, code, billtype, billdate, yyyymm, makeman, vendorid, clientid, yaopiaoflag, sumqty, memo)
    VALUES (buy, (SELECT bill_no_selfd FROM get_bill_no('STORECGRKM', today::text, 'RK')), 1, today, period,
            '系统管理员', '00000001', '9999', 1, 30, '演示采购');
    INSERT INTO storecgrkd (itemno, billid, goodsid, storeid, unitqty, danzhong, zhongliangdanwei, unitprice, pricetype)
    VALUES (kv_pad(kv_next('STORECGRKD'), 8), buy, '00000006', '0200000008', 30, 18, '公斤', 60, 0);
    SELECT * INTO r FROM store_tally(buy, 'STORECGRKM');
    IF r.flagreturn00 <> 2 THEN RAISE EXCEPTION 'demo purchase: %', r.returnstring00; END IF;

    FOR i IN 1..2 LOOP
        id := (SELECT r_keyvalue FROM getkeyvalue('STOREXSCKM'));
        INSERT INTO storexsckm (billid, code, billtype, billdate, yyyymm, makeman, clientid, newclientid, yaopiaoflag, sumqty, memo)
        VALUES (id, (SELECT bill_no_selfd FROM get_bill_no('STOREXSCKM', today::text, 'XK')), 2, today, period,
                '系统管理员', '9999', '00000002', 1, CASE i WHEN 1 THEN 20 ELSE 10 END, '演示销售');
        -- the storage date of the apples taken (bought in today)
        INSERT INTO storexsckd (itemno, billid, goodsid, storeid, goodsdate, unitqty, danzhong, zhongliangdanwei, unitprice,
                                pricetype)
        VALUES (kv_pad(kv_next('STOREXSCKD'), 8), id, '00000006', '0200000008', today, CASE i WHEN 1 THEN 20 ELSE 10 END, 18,
                '公斤', 90, 0);
        SELECT * INTO r FROM store_tally(id, 'STOREXSCKM');
        IF r.flagreturn00 <> 2 THEN RAISE EXCEPTION 'demo sale: %', r.returnstring00; END IF;
        IF i = 1 THEN sale1 := id; ELSE sale2 := id; END IF;
    END LOOP;

    -- received 1500: the opening 1200 and 300 of the first sale
    id := (SELECT r_keyvalue FROM getkeyvalue('STOREXSSKM'));
    INSERT INTO storexsskm (billid, code, billtype, billdate, yyyymm, makeman, vendor_client_id, sfktype, amt, mianamt,
                            wfpamt, paytypeid, bankid)
    VALUES (id, (SELECT bill_no_selfd FROM get_bill_no('STOREXSSKM', today::text, 'SK')), 4, today, period,
            '系统管理员', '00000002', 4, 1500, 0, 0, '02', '02');
    INSERT INTO storexsskd (itemno, billid, rebillid, rebilltype, rebillcode, rebilldate, rebillsumamt, rebilldiscamt, amt)
    SELECT kv_pad(kv_next('STOREXSSKD'), 8), id, v.src, v.type, v.code, v.day, v.total, 0, v.amt
      FROM (VALUES ('00000002', -3, '期初应收款', kv_opening_date(), 1200, 1200),
                   (sale1, 2, (SELECT code FROM storexsckm WHERE billid = sale1), today, 1800, 300))
           v (src, type, code, day, total, amt);
    SELECT * INTO r FROM store_tally(id, 'STOREXSSKM');
    IF r.flagreturn00 <> 2 THEN RAISE EXCEPTION 'demo receipt: %', r.returnstring00; END IF;

    -- paid 1000 of the purchase
    id := (SELECT r_keyvalue FROM getkeyvalue('STORECGFKM'));
    INSERT INTO storecgfkm (billid, code, billtype, billdate, yyyymm, makeman, vendor_client_id, sfktype, amt, mianamt,
                            wfpamt, paytypeid, bankid)
    VALUES (id, (SELECT bill_no_selfd FROM get_bill_no('STORECGFKM', today::text, 'FK')), 8, today, period,
            '系统管理员', '00000001', 1, 1000, 0, 0, '02', '02');
    INSERT INTO storecgfkd (itemno, billid, rebillid, rebilltype, rebillcode, rebilldate, rebillsumamt, rebilldiscamt, amt)
    VALUES ((SELECT r_keyvalue FROM getkeyvalue('STORECGFKD')), id, buy, 1, (SELECT code FROM storecgrkm WHERE billid = buy),
            today, 1800, 0, 1000);
    SELECT * INTO r FROM store_tally(id, 'STORECGFKM');
    IF r.flagreturn00 <> 2 THEN RAISE EXCEPTION 'demo payment: %', r.returnstring00; END IF;

    -- the first sale's invoice
    id := (SELECT r_keyvalue FROM getkeyvalue('STOREXSFPM'));
    INSERT INTO storexsfpm (billid, code, billtype, billdate, yyyymm, makeman, vendor_client_id, amt, wfpamt,
                            invoicedate, invoicecode, invoiceflag)
    VALUES (id, (SELECT bill_no_selfd FROM get_bill_no('STOREXSFPM', today::text, 'XF')), 22, today, period,
            '系统管理员', '00000002', 1800, 0, today, 'FP-0001', 3);
    INSERT INTO storexsfpd (itemno, billid, rebillid, rebilltype, rebillcode, rebilldate, rebillsumamt, rebilldiscamt, amt)
    VALUES ((SELECT r_keyvalue FROM getkeyvalue('STOREXSFPD')), id, sale1, 2, (SELECT code FROM storexsckm WHERE billid = sale1),
            today, 1800, 0, 1800);
    SELECT * INTO r FROM store_tally(id, 'STOREXSFPM');
    IF r.flagreturn00 <> 2 THEN RAISE EXCEPTION 'demo invoice: %', r.returnstring00; END IF;

    -- electricity paid in cash
    id := (SELECT r_keyvalue FROM getkeyvalue('STOREFYKZM'));
    INSERT INTO storefykzm (billid, code, billdate, yyyymm, makeman, vendorid, paytypeid, memo)
    VALUES (id, (SELECT bill_no_selfd FROM get_bill_no('STOREFYKZM', today::text, 'FY')), today, period,
            '系统管理员', '01', '01', '演示费用');
    INSERT INTO storefykzd (itemno, billid, storeid, memo, quantity)
    VALUES ((SELECT r_keyvalue FROM getkeyvalue('STOREFYKZD')), id, '0002', '冷库电费', 350);
    SELECT * INTO r FROM store_tally(id, 'STOREFYKZM');
    IF r.flagreturn00 <> 2 THEN RAISE EXCEPTION 'demo expense: %', r.returnstring00; END IF;
END $$;
