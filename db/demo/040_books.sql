-- Demo books: opening balances that balance, the books started with the current month, and a
-- few vouchers (the first one audited).
SELECT initialcw_initbala();
UPDATE cw_initbala SET balance = v.balance, debit = v.debit, credit = v.credit
  FROM (VALUES ('1001', 5000.00, 12000.00, 11000.00),
               ('100201', 186500.00, 350000.00, 320000.00),
               ('1122', 48000.00, 90000.00, 60000.00),
               ('1601', 520000.00, 0.00, 0.00),
               ('1602', 60500.00, 0.00, 10500.00),
               ('2202', 35000.00, 40000.00, 75000.00),
               ('4001', 600000.00, 0.00, 0.00),
               ('410401', 64000.00, 0.00, 15500.00)) AS v(itembm, balance, debit, credit)
 WHERE cw_initbala.itembm = v.itembm;

INSERT INTO cw_zhaiyao (cw_zhaiyaoid, code, cw_zhaiyaoname) VALUES
    ('00000001', 'TQXJ', '提取现金'),
    ('00000002', 'SKLC', '收到冷藏费'),
    ('00000003', 'ZFDF', '支付电费'),
    ('00000004', 'BXFY', '报销差旅费'),
    ('00000005', 'JTZJ', '计提折旧');
UPDATE keyvalue SET lastvalue = 5 WHERE tablename = 'CW_ZHAIYAO';
INSERT INTO keyvalue (tablename, lastvalue) SELECT 'CW_ZHAIYAO', 5 WHERE NOT EXISTS (SELECT 1 FROM keyvalue WHERE tablename = 'CW_ZHAIYAO');

DO $$
DECLARE
    p text := to_char(current_date, 'YYYYMM');
BEGIN
    IF (SELECT issuccess FROM cw_data_start(p, current_date::timestamp)) <> 1 THEN
        RAISE EXCEPTION 'the demo books did not start';
    END IF;
    INSERT INTO cw_pingzhengm (billid, yyyymm, billdate, credtypeid, credno, credcode, billnumber, billmaker)
    SELECT 'PZ' || lpad(n::text, 6, '0'), p, date_trunc('month', current_date)::date + (n - 1), 1, n, n, 1, '演示操作员'
      FROM generate_series(1, 3) n;
    INSERT INTO cw_pingzhengd (itemno, billid, brief, itembm, debit, credit) VALUES
        ('PZD00001', 'PZ000001', '提取现金', '1001', 2000.00, 0),
        ('PZD00002', 'PZ000001', '提取现金', '100201', 0, 2000.00),
        ('PZD00003', 'PZ000002', '收到冷藏费', '100201', 31800.00, 0),
        ('PZD00004', 'PZ000002', '收到冷藏费', '600101', 0, 30000.00),
        ('PZD00005', 'PZ000002', '收到冷藏费', '22210102', 0, 1800.00),
        ('PZD00006', 'PZ000003', '支付电费', '660201', 8600.00, 0),
        ('PZD00007', 'PZ000003', '支付电费', '100201', 0, 8600.00);
    UPDATE cw_pingzhengm SET flagcheck = 1, billcheck = '系统管理员' WHERE billid = 'PZ000001';
END $$;
