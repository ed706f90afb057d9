-- Demo trade: a posted purchase order of 南通冷冻食品厂 and a posted sales order of 江苏肉联厂,
-- each with open lines to pull into inbound and shipment bills, and the company's own sweet
-- corn in the cool room to process or cut.
DO $$
DECLARE
    today  date := current_date;
    period char(6) := to_char(current_date, 'YYYYMM');
    id     text;
    r      record;
BEGIN
    id := (SELECT r_keyvalue FROM getkeyvalue('STORECGDDM'));
    INSERT INTO storecgddm (billid, code, billtype, billdate, yyyymm, makeman, vendorid, vendorflag, yunfeizhifufx, memo)
    VALUES (id, (SELECT bill_no_selfd FROM get_bill_no('STORECGDDM', today::text, 'CD')), 103, today, period,
            '系统管理员', '00000002', 1, '我方支付运费', '演示采购订单');
    INSERT INTO storecgddd (itemno, billid, goodsid, storeid, unitqty, quantity, pricetype, unitprice, disc, taxrate) VALUES
        ((SELECT r_keyvalue FROM getkeyvalue('STORECGDDD')), id, '00000003', '01', 100, 2.5, 1, 21000, 100, 13),
        ((SELECT r_keyvalue FROM getkeyvalue('STORECGDDD')), id, '00000004', '01', 40, 1, 1, 52000, 100, 13);
    SELECT * INTO r FROM store_tally(id, 'STORECGDDM');
    IF r.flagreturn00 <> 2 THEN RAISE EXCEPTION 'demo purchase order: %', r.returnstring00; END IF;

    id := (SELECT r_keyvalue FROM getkeyvalue('STOREXSDDM'));
    INSERT INTO storexsddm (billid, code, billtype, billdate, yyyymm, makeman, clientid, clientflag, paytypeid,
                            yunfeizhifufx, memo)
    VALUES (id, (SELECT bill_no_selfd FROM get_bill_no('STOREXSDDM', today::text, 'XD')), 102, today, period,
            '系统管理员', '00000002', 1, '01', '我方支付运费', '演示销售订单');
    INSERT INTO storexsddd (itemno, billid, goodsid, storeid, unitqty, quantity, pricetype, unitprice, disc, taxrate) VALUES
        ((SELECT r_keyvalue FROM getkeyvalue('STOREXSDDD')), id, '00000005', '02', 60, 0.9, 1, 9500, 100, 13);
    SELECT * INTO r FROM store_tally(id, 'STOREXSDDM');
    IF r.flagreturn00 <> 2 THEN RAISE EXCEPTION 'demo sales order: %', r.returnstring00; END IF;

    -- the company's sweet corn, bought in, to be processed or cut
    id := (SELECT r_keyvalue FROM getkeyvalue('STORECGRKM'));
    INSERT INTO storecgrkm (billid, code, billtype, billdate, yyyymm, makeman, vendorid, vendorflag, clientid, sumqty, memo)
    VALUES (id, (SELECT bill_no_selfd FROM get_bill_no('STORECGRKM', today::text, 'RK')), 1, today, period,
            '系统管理员', '00000001', 1, '9999', 100, '待加工的玉米粒');
    -- as the purchase inbound window writes a line: 100 boxes of 15 公斤 at 8 per 公斤, on a slot of
    -- the cool room
    INSERT INTO storecgrkd (itemno, billid, goodsid, storeid, unitqty, danzhong, zhongliangdanwei, pricetype, unitprice,
                            disc, taxrate) VALUES
        ((SELECT r_keyvalue FROM getkeyvalue('STORECGRKD')), id, '00000005', '0200000007', 100, 15, '公斤', 1, 8, 100, 13);
    SELECT * INTO r FROM store_tally(id, 'STORECGRKM');
    IF r.flagreturn00 <> 2 THEN RAISE EXCEPTION 'demo corn: %', r.returnstring00; END IF;
END $$;
