-- Demo master data: code tables, trees, tariffs, fee items, goods, clients, vendors, stores
-- and shelf slots. The key counters are advanced past the keys used here.

INSERT INTO emptype (emptypeid, code, name) VALUES ('01', '01', '业务员'), ('02', '02', '仓管员'), ('03', '03', '财务');
INSERT INTO bumen (bumenid, code, bumenname) VALUES ('01', '01', '业务部'), ('02', '02', '仓储部'), ('03', '03', '财务部');
INSERT INTO employ (empid, code, name, emptypeid, sex, joindate, tel1) VALUES
    ('00000001', '00000001', '张伟', '01', '男', '2020-03-01', '13800000001'),
    ('00000002', '00000002', '李娜', '02', '女', '2021-06-15', '13800000002'),
    ('00000003', '00000003', '王强', '03', '男', '2019-09-01', '13800000003');
INSERT INTO unit (unitid, code, unitname) VALUES
    ('01', '01', '件'), ('02', '02', '箱'), ('03', '03', '公斤'), ('04', '04', '吨'), ('05', '05', '托'), ('06', '06', '次');
INSERT INTO chukutype (chukutypeid, code, name) VALUES ('01', '01', '正常出库'), ('02', '02', '报损出库');
INSERT INTO rukutype (rukutypeid, code, name) VALUES ('01', '01', '正常入库'), ('02', '02', '退货入库');
INSERT INTO yunshudw (yunshudwid, code, yunshudwname, carno, contator, phone) VALUES
    ('01', '01', '顺达冷链运输', '沪A12345', '赵师傅', '13900000001'),
    ('02', '02', '安捷物流', '苏E67890', '钱师傅', '13900000002');
INSERT INTO bank (bankid, code, bankname, remark, beginamount) VALUES
    ('01', '01', '现金', '', 5000), ('02', '02', '工商银行', '1001234567890123456', 200000);
INSERT INTO paytype (paytypeid, code, paytypename, bankid) VALUES ('01', '01', '现金', '01'), ('02', '02', '银行转账', '02');
INSERT INTO caizhi (code, caizhiname) VALUES ('01', '冷冻'), ('02', '冷藏');
INSERT INTO chandi (code, chandiname) VALUES ('01', '舟山'), ('02', '南通'), ('03', '山东');

INSERT INTO area (lcode, name, prevno, goodsnojs) VALUES
    ('0001', '华东', '0000', '0001'), ('0002', '上海', '0001', '00010002'), ('0003', '江苏', '0001', '00010003');
DO $$ BEGIN
    PERFORM goodsnojs FROM bs_update_areatree('0001');
    PERFORM goodsnojs FROM bs_update_areatree('0002');
    PERFORM goodsnojs FROM bs_update_areatree('0003');
END $$;
INSERT INTO intype (lcode, name, prevno, goodsnojs) VALUES
    ('0001', '仓储收入', '0000', '0001'), ('0002', '装卸收入', '0001', '00010002'), ('0003', '其他收入', '0001', '00010003');
INSERT INTO outtype (lcode, name, prevno, goodsnojs) VALUES
    ('0001', '运营费用', '0000', '0001'), ('0002', '电费', '0001', '00010002'), ('0003', '维修费', '0001', '00010003');
INSERT INTO goodstype (lcode, name, prevno, goodsnojs) VALUES ('0001', '冷冻食品', '0000', '0001');
INSERT INTO goodstypenew (lcode, name) VALUES
    ('01', '水产品'), ('01.01', '虾类'), ('01.02', '鱼类'), ('02', '肉类'), ('03', '果蔬');

-- Storage tariffs: by weight per day, by piece per month, by pallet per week, fixed period.
INSERT INTO goodstypedj (goodstypedjid, code, name, jijiashuliang, zhongliangdanwei, tijidanwei,
                         unitprice, chaoqiprice, jifeisuanfa, ndays, gudingdays, mianshoudays) VALUES
    ('00000001', '00000001', '水产冷冻', '按重量', '公斤', '立方米', 0.02, 0.03, 1, 0, 0, 0),
    ('00000002', '00000002', '肉类冷冻', '按件数', '公斤', '立方米', 8, 0, 3, 0, 0, 0),
    ('00000003', '00000003', '果蔬冷藏', '按板数', '公斤', '立方米', 35, 0, 2, 0, 0, 0),
    ('00000004', '00000004', '短期周转', '按件数', '公斤', '立方米', 1.5, 0.06, 6, 0, 30, 0);
INSERT INTO zafeidj (zafeidjid, code, name, unit, unitprice, jijiashuliang, tijidanwei) VALUES
    ('00000001', '00000001', '装卸费', '件', 0.5, '按重量', '立方米'),
    ('00000002', '00000002', '搬运费', '吨', 15, '按重量', '立方米'),
    ('00000003', '00000003', '打冷费', '托', 20, '按重量', '立方米'),
    ('00000004', '00000004', '包装费', '次', 50, '按重量', '立方米');

INSERT INTO goods (goodsid, code, name, specname, unit, lcode, goodstypedjid, danzhong, xianeqty,
                   dsprice, mqtysprice, downqty, topqty, memo) VALUES
    ('00000001', '01.010001', '冻南美白虾', '40/50 10公斤/箱', '箱', '01.01', '00000001', 10, 200, 48000, 480, 0, 0, ''),
    ('00000002', '01.020001', '冻带鱼', '20公斤/件', '件', '01.02', '00000001', 20, 150, 26000, 520, 0, 0, ''),
    ('00000003', '020001', '冻猪后腿肉', '25公斤/件', '件', '02', '00000002', 25, 120, 22000, 550, 0, 0, ''),
    ('00000004', '020002', '冻牛腱子', '25公斤/件', '件', '02', '00000002', 25, 120, 56000, 1400, 0, 0, ''),
    ('00000005', '030001', '速冻玉米粒', '15公斤/箱', '箱', '03', '00000003', 15, 300, 9000, 135, 0, 0, ''),
    ('00000006', '030002', '红富士苹果', '18公斤/箱', '箱', '03', '00000004', 18, 300, 8000, 144, 0, 0, '');

INSERT INTO client (clientid, code, name, areaid, contator, phone, address, beginamount, qixiandays, lev) VALUES
    ('00000001', '00000001', '上海海鲜批发有限公司', '0002', '周经理', '021-66668888', '上海市杨浦区军工路1号', 0, 30, 1),
    ('00000002', '00000002', '江苏肉联厂', '0003', '吴经理', '0513-88886666', '江苏省南通市工农路2号', 1200, 30, 2),
    ('00000003', '00000003', '绿野果蔬有限公司', '0002', '郑经理', '021-55557777', '上海市奉贤区果园路3号', 0, 15, 2);
INSERT INTO vendor (vendorid, code, name, areaid, contator, phone, address, beginamount) VALUES
    ('00000001', '00000001', '舟山水产有限公司', '0001', '冯经理', '0580-2222333', '浙江省舟山市渔港路5号', 0),
    ('00000002', '00000002', '南通冷冻食品厂', '0003', '陈经理', '0513-3333444', '江苏省南通市港闸路6号', 3000);

INSERT INTO store (storeid, code, storename, address, liuhflag) VALUES
    ('01', '01', '一号冷冻库(-18℃)', '一号库房', 1),
    ('02', '02', '二号冷藏库(0-4℃)', '二号库房', 0);
INSERT INTO huojia (huojiaid, code, huojianame, xianeqty) VALUES
    ('00000001', '1行-1列-1层', 'A区1号', 200), ('00000002', '1行-1列-2层', 'A区2号', 200),
    ('00000003', '1行-2列-1层', 'A区3号', 200), ('00000004', '1行-2列-2层', 'A区4号', 200),
    ('00000005', '2行-1列-1层', 'B区1号', 300), ('00000006', '2行-1列-2层', 'B区2号', 300),
    ('00000007', '2行-2列-1层', 'B区3号', 300), ('00000008', '2行-2列-2层', 'B区4号', 300);
DO $$ BEGIN
    PERFORM issuccess FROM pro_store_ins_storehuojia('01');
    PERFORM issuccess FROM pro_store_ins_storehuojia('02');
END $$;

-- Key counters past the demo keys, so that new rows draw fresh keys (an insert only raises a
-- counter).
INSERT INTO keyvalue (tablename, lastvalue) VALUES
    ('GOODS', 6), ('CLIENT', 3), ('VENDOR', 2), ('EMPLOY', 3), ('HUOJIA', 8), ('GOODSTYPEDJ', 4), ('ZAFEIDJ', 4),
    ('00:EMPTYPE', 3), ('00:BUMEN', 3), ('00:UNIT', 6), ('00:CHUKUTYPE', 2), ('00:RUKUTYPE', 2),
    ('00:YUNSHUDW', 2), ('00:BANK', 2), ('00:PAYTYPE', 2), ('00:STORE', 2),
    ('CODE:GOODS:01.01', 1), ('CODE:GOODS:01.02', 1), ('CODE:GOODS:02', 2), ('CODE:GOODS:03', 2);
