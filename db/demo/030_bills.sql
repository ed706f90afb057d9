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
