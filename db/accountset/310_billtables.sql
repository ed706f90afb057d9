-- Every bill kind: master, lines, fee lines, line template, extra master columns, the default
-- BILLTYPE (what a bill gets when its window writes none), number prefix, stock direction,
-- caption and booking kind.
DO $$ BEGIN
    PERFORM kv_create_bill('storecgrkm', 'storecgrkd', 'storecgrks', 'kv_billd', '{kv_billm_freight}', 1,  'RK', 1,  '采购入库单', 'purchase');
    PERFORM kv_create_bill('storexsckm', 'storexsckd', 'storexscks', 'kv_billd', NULL, 2,   'XK', -1, '销售出库单', 'sales');
    PERFORM kv_create_bill('storeckdbm', 'storeckdbd', 'storeckdbs', 'kv_billd', NULL, 5,   'DB', -1, '转仓单', 'transfer');
    PERFORM kv_create_bill('storeqgdm',  'storeqgdd',  'storeqgds',  'kv_billd', NULL, 201, 'QG', 1,  '入库单(零仓)', 'coldin');
    PERFORM kv_create_bill('storeqtckm', 'storeqtckd', 'storeqtcks', 'kv_billd', NULL, 202, 'CK', -1, '出库单(零仓)', 'coldout');
    PERFORM kv_create_bill('storezchym', 'storezchyd', 'storezchys', 'kv_billd', '{kv_billm_contract}', 31, 'ZC', 1, '租仓合约(零仓)', 'rentcontract', false);
    PERFORM kv_create_bill('storebchym', 'storebchyd', 'storebchys', 'kv_billd', '{kv_billm_contract}', 31, 'BY', 1, '包仓合约', 'packcontract', false);
    PERFORM kv_create_bill('storebcrkm', 'storebcrkd', 'storebcrks', 'kv_billd', NULL, 32,  'BR', 1,  '包仓入库单', 'coldin');
    PERFORM kv_create_bill('storebcckm', 'storebcckd', 'storebccks', 'kv_billd', NULL, 33,  'BC', -1, '包仓出库单', 'coldout');
    PERFORM kv_create_bill('storeckpdm', 'storeckpdd', NULL, 'kv_billd', NULL, 6,   'PD', -1, '仓库盘点单', 'stocktake');
    PERFORM kv_create_bill('storecshm',  'storecshd',  NULL, 'kv_billd', NULL, -1,  'CS', 1,  '库存初始化', 'opening');
    PERFORM kv_create_bill('storecgthm', 'storecgthd', NULL, 'kv_billd', NULL, 7,   'CT', -1, '采购退货', 'purchasereturn');
    PERFORM kv_create_bill('storeqtrkm', 'storeqtrkd', NULL, 'kv_billd', NULL, 9,   'QR', 1,  '入库单', 'otherin');
    PERFORM kv_create_bill('storejgdm',  'storejgdd',  NULL, 'kv_billd', NULL, 201, 'JG', 1,  '加工单', 'processing');
    PERFORM kv_create_bill('storeqgadm', 'storeqgadd', NULL, 'kv_billd', NULL, 203, 'QA', 1,  'A型切割单', 'cutting');
    PERFORM kv_create_bill('storezfdm',  'storezfdd',  NULL, 'kv_billd', '{kv_billm_freight}', 106, 'ZF', -1, '直发单', 'direct');
    PERFORM kv_create_bill('storexsddm', 'storexsddd', NULL, 'kv_billd', '{kv_billm_freight}', 102, 'XD', -1, '销售订单', 'order', false);
    PERFORM kv_create_bill('storecgddm', 'storecgddd', NULL, 'kv_billd', '{kv_billm_freight}', 103, 'CD', 1,  '采购订单', 'order', false);
    PERFORM kv_create_bill('storexsskm', 'storexsskd', NULL, 'kv_billd_settle', '{kv_billm_settle}', 4,  'SK', 0, '销售收款', 'receipt');
    PERFORM kv_create_bill('storecgfkm', 'storecgfkd', NULL, 'kv_billd_settle', '{kv_billm_settle}', 8,  'FK', 0, '采购付款', 'payment');
    PERFORM kv_create_bill('storexsfpm', 'storexsfpd', NULL, 'kv_billd_settle', '{kv_billm_settle}', 22, 'XF', 0, '销售发票登记', 'salesinvoice');
    PERFORM kv_create_bill('storecgfpm', 'storecgfpd', NULL, 'kv_billd_settle', '{kv_billm_settle}', 21, 'CF', 0, '采购发票登记', 'purchaseinvoice');
    PERFORM kv_create_bill('storefykzm', 'storefykzd', NULL, 'kv_billd_money', NULL, 13, 'FY', 1,  '费用开支', 'expense');
    PERFORM kv_create_bill('storeqtsrm', 'storeqtsrd', NULL, 'kv_billd_money', NULL, 3,  'QS', 1,  '其他收入', 'income');
    PERFORM kv_create_bill('storeskdm',  NULL, NULL, NULL, NULL, 14, 'SK', -1, '收款单', 'cashreceipt');
    PERFORM kv_create_bill('storemovem', NULL, NULL, NULL, NULL, 11, 'MV', -1, '银行存取款单', 'banktransfer');
    PERFORM kv_create_bill('storeyunfeifkm', NULL, NULL, NULL, NULL, 4, 'YF', -1, '运费付款单', 'freightpay');
END $$;

-- A package-storage contract's total may have fractions of a cent (months of 30 days).
ALTER TABLE storebchym ALTER COLUMN sumamt TYPE numeric(20,6);
ALTER TABLE storezchym ALTER COLUMN sumamt TYPE numeric(20,6);

-- Bill-type names with their number prefix, as reports show them.
INSERT INTO dbo.billname (billtypeid, name, billflag) VALUES
    (-1, '库存初始', 'CS'), (1, '采购入库', 'RK'), (2, '销售出库', 'XK'), (3, '其他收入', 'QS'),
    (4, '销售收款', 'SK'), (5, '转仓单', 'DB'), (6, '仓库盘点', 'PD'), (7, '采购退货', 'CT'),
    (8, '采购付款', 'FK'), (9, '其它入库', 'QR'), (10, '其它出库', 'CK'), (11, '银行存取款', 'MV'),
    (12, '销售退货', 'SK'), (13, '费用开支', 'FY'), (14, '收款单', 'SK'), (21, '采购发票登记', 'CF'),
    (22, '销售发票登记', 'XF'), (31, '仓储合约', 'ZC'), (32, '包仓入库', 'BR'), (33, '包仓出库', 'BC'),
    (35, '租仓合约', 'ZC'), (102, '销售订单', 'XD'), (103, '采购订单', 'CD'), (106, '直发单', 'ZF'),
    (201, '入库单(零仓)', 'QG'), (202, '出库单(零仓)', 'CK'), (203, 'A型切割单', 'QA'),
    (205, '产品进仓', ''), (213, '估价入库', ''), (215, '领料单', ''), (216, '退料单', ''),
    (217, '报损单', ''), (301, '冷藏费', ''), (302, '租仓费', ''), (701, '采购订单', 'CD'), (702, '销售订单', 'XD');

-- Open bills of clients and vendors for receipts and payments: posted sales outbound bills
-- and direct shipments (what the client owes), posted purchase inbound bills and direct
-- shipments (what the company owes). DISCAMT is the part already settled; a direct shipment
-- keeps its purchase side apart (cgsumamt, cgdiscamt, cgfapiaoamt). The party's flag, the
-- salesman, the department and the invoice kind are what the open-bill reports filter on.
CREATE VIEW viewxsckm_zfdm AS
SELECT billid, billtype, code, billdate, coalesce(nullif(newclientid, ''), clientid) AS clientid,
       sumamt, discamt, fapiaoamt, flagpost, yaopiaoflag, yyyymm, clientflag, empid, bumenid, invoiceflag
  FROM dbo.storexsckm
UNION ALL
SELECT billid, billtype, code, billdate, clientid, vendorhksum, discamt, fapiaoamt, flagpost, yaopiaoflag, yyyymm,
       clientflag, empid, bumenid, invoiceflag
  FROM dbo.storezfdm;

CREATE VIEW viewcgrkm_zfdm AS
SELECT billid, billtype, code, billdate, vendorid, sumamt, discamt, fapiaoamt, flagpost, yaopiaoflag, yyyymm,
       vendorflag, empid, bumenid, invoiceflag
  FROM dbo.storecgrkm
UNION ALL
SELECT billid, billtype, code, billdate, vendorid, cgsumamt, cgdiscamt, cgfapiaoamt, flagpost, yaopiaoflag, yyyymm,
       vendorflag, empid, bumenid, invoiceflag
  FROM dbo.storezfdm;

-- Opening-stock bills, checked before the stock account set is started.
CREATE VIEW viewbill AS
SELECT billid, code, billdate, flagpost FROM dbo.storecshm;
