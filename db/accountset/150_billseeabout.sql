-- Criteria of the find-bill dialogs: one row per criterion (its label in the dialog's list and
-- the index of the page that asks for its value), and one integer column per bill master table
-- that opens the dialog, 1 where the criterion is offered for that bill kind. The dialogs look
-- a criterion's page up by its label alone, so a label names one page throughout the table.
CREATE TABLE billseeabout (
    str         varchar(40) PRIMARY KEY,
    pagecontrol integer NOT NULL,
    sunxu       integer NOT NULL
);

INSERT INTO dbo.billseeabout (str, pagecontrol, sunxu) VALUES
    ('单号',           9,  1),
    ('开单日期',      10,  2),
    ('单据状态',      29,  3),
    ('开单人',         2,  4),
    ('业务员',        11,  5),
    ('客户编码',       6,  6),
    ('客户名称',       7,  7),
    ('供应商编码',    25,  8),
    ('供应商名称',    26,  9),
    ('总金额',         8, 10),
    ('备注',          14, 11),
    ('货品编码',      27, 12),
    ('货品名称',       1, 13),
    ('货品类别',       3, 14),
    ('货品规格',       4, 15),
    ('货品条码',       5, 16),
    ('规格D',         33, 17),
    ('批号',          19, 18),
    ('数量',          15, 19),
    ('单价',          16, 20),
    ('明细金额',      17, 21),
    ('已提数量',      18, 22),
    ('仓库名称',      34, 23),
    ('交货日期',      12, 24),
    ('交货地址',      28, 25),
    ('到期日',        20, 26),
    ('中止执行',      13, 27),
    ('收款方式',      21, 28),
    ('收款去向',      22, 29),
    ('支票号',        23, 30),
    ('收入类别',      24, 31),
    ('费用类别',      30, 32),
    ('运输单位编码',  31, 33),
    ('运输单位名称',  32, 34),
    -- the receipt, payment and invoice dialog
    ('组装件名称',    31, 35),
    ('组装件编码',    36, 36),
    ('发票日期',      32, 37),
    ('发票类型',      33, 38),
    ('发票号',        34, 39),
    ('发票状态',      35, 40),
    -- the pay type and the account of a payment, on the pages of a receipt's
    ('付款方式',      21, 41),
    ('付款来源',      22, 42);

-- Offers the listed criteria for a bill master table: adds the table's column when it is
-- missing and sets it to 1 on the rows of those labels (0 on the others). The scripts that
-- create a bill table call it, e.g.
--   SELECT kv_offer_find_criteria('STOREXSCKM', ARRAY['单号', '开单日期', '单据状态']);
CREATE OR REPLACE FUNCTION kv_offer_find_criteria(p_table text, p_labels text[])
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    col text := lower(trim(coalesce(p_table, '')));
BEGIN
    IF col !~ '^[a-z_][a-z0-9_]*$' THEN
        RAISE EXCEPTION 'not a table name: "%"', p_table;
    END IF;
    EXECUTE format('ALTER TABLE dbo.billseeabout ADD COLUMN IF NOT EXISTS %I integer NOT NULL DEFAULT 0', col);
    EXECUTE format('UPDATE dbo.billseeabout SET %I = CASE WHEN str = ANY ($1) THEN 1 ELSE 0 END', col)
        USING p_labels;
END $$;

-- The criteria of the bill kinds: those of every bill, the counter-party, and the goods lines
-- where the bill has them.
DO $$
DECLARE
    head   text[] := ARRAY['单号', '开单日期', '单据状态', '开单人', '业务员', '备注', '总金额'];
    goods  text[] := ARRAY['货品编码', '货品名称', '货品类别', '货品规格', '规格D', '数量', '单价', '明细金额'];
    client text[] := ARRAY['客户编码', '客户名称'];
    vendor text[] := ARRAY['供应商编码', '供应商名称'];
    store  text[] := ARRAY['仓库名称'];
    orders text[] := ARRAY['交货日期', '交货地址', '中止执行'];
    money  text[] := ARRAY['收款方式', '收款去向', '支票号'];
    paid   text[] := ARRAY['付款方式', '付款来源', '支票号'];
    invoice text[] := ARRAY['发票日期', '发票类型', '发票号', '发票状态'];
BEGIN
    PERFORM kv_offer_find_criteria('STORECGRKM', head || vendor || goods || store);
    PERFORM kv_offer_find_criteria('STOREXSCKM', head || client || goods || store);
    PERFORM kv_offer_find_criteria('STORECKDBM', head || goods || store);
    PERFORM kv_offer_find_criteria('STOREQGDM', head || client || goods);
    PERFORM kv_offer_find_criteria('STOREQTCKM', head || client || goods);
    PERFORM kv_offer_find_criteria('STOREZCHYM', head || client);
    PERFORM kv_offer_find_criteria('STOREBCHYM', head || client);
    PERFORM kv_offer_find_criteria('STOREBCRKM', head || client || goods);
    PERFORM kv_offer_find_criteria('STOREBCCKM', head || client || goods);
    PERFORM kv_offer_find_criteria('STORECKPDM', head || goods || store);
    PERFORM kv_offer_find_criteria('STORECSHM', head || goods || store);
    PERFORM kv_offer_find_criteria('STORECGTHM', head || vendor || goods || store);
    PERFORM kv_offer_find_criteria('STOREQTRKM', head || goods || store);
    PERFORM kv_offer_find_criteria('STOREJGDM', head || goods);
    PERFORM kv_offer_find_criteria('STOREQGADM', head || goods);
    PERFORM kv_offer_find_criteria('STOREZFDM', head || client || vendor || goods);
    PERFORM kv_offer_find_criteria('STOREXSDDM', head || client || goods || orders);
    PERFORM kv_offer_find_criteria('STORECGDDM', head || vendor || goods || orders);
    PERFORM kv_offer_find_criteria('STOREXSSKM', head || client || money);
    PERFORM kv_offer_find_criteria('STORECGFKM', head || vendor || paid);
    PERFORM kv_offer_find_criteria('STOREXSFPM', head || client || invoice);
    PERFORM kv_offer_find_criteria('STORECGFPM', head || vendor || invoice);
    PERFORM kv_offer_find_criteria('STOREFYKZM', head || ARRAY['费用类别', '付款来源']);
    PERFORM kv_offer_find_criteria('STOREQTSRM', head || ARRAY['收入类别', '收款去向']);
    PERFORM kv_offer_find_criteria('STORESKDM', head || client || ARRAY['收款方式', '收款去向']);
    PERFORM kv_offer_find_criteria('STOREMOVEM', head);
    PERFORM kv_offer_find_criteria('STOREYUNFEIFKM', head || ARRAY['运输单位编码', '运输单位名称', '付款来源']);
END $$;
