-- Values no window writes are refused where they are saved, whoever saves them: NaN and
-- infinities in any number, periods that are no month, dates outside the range the account set
-- keeps, tariffs outside their choices, negative prices, day counts and credit limits. Each refusal names the
-- field by the caption its window gives it. Rules that join a head with its lines (a storage
-- date after its bill's date, a money bill whose amount is not its lines' sum) are checked when
-- the bill is posted (kv_post_check_values). See db/README.md, "Values the server refuses".

-- The dates a bill, a storage date and a period may carry.
CREATE OR REPLACE FUNCTION kv_date_min() RETURNS date LANGUAGE sql IMMUTABLE AS $$ SELECT DATE '1990-01-01' $$;
CREATE OR REPLACE FUNCTION kv_date_max() RETURNS date LANGUAGE sql IMMUTABLE AS $$ SELECT DATE '2099-12-31' $$;

-- A period: YYYYMM of a month between the two dates.
CREATE OR REPLACE FUNCTION kv_is_period(p text) RETURNS boolean LANGUAGE sql IMMUTABLE AS $$
    SELECT p ~ '^(199[0-9]|20[0-9][0-9])(0[1-9]|1[0-2])$'
$$;

-- Captions of the fields, as the windows show them: one per column, and per table where its
-- window calls the column otherwise.
CREATE OR REPLACE VIEW kv_field_captions AS
SELECT t.tablename, c.colname, c.caption
  FROM (VALUES
    -- amounts, quantities and prices of bills and lines
    ('amt', '金额'), ('aprice', '成本价格'), ('banshu', '板数'), ('bqty', '期初重量'), ('bamount', '期初金额'),
    ('bprice', '期初单价'), ('cbamt', '成本金额'), ('cgunitprice', '采购单价'), ('chacheprice', '叉车单价'),
    ('chaoqiprice', '超期单价'), ('dantiji', '单体积(或单面积)'), ('danzhong', '单重'), ('disc', '折扣比率'),
    ('discamt', '已结金额'), ('dxsprice', '销售价(吨)'), ('fapiaoamt', '已开票金额'), ('invoiceamt', '发票金额'),
    ('jianshu', '件数'), ('lingtou', '零头'), ('mianamt', '免收金额'), ('mxsprice', '销售价(数量)'),
    ('panyunprice', '盘运单价'), ('price', '单价'), ('qitafeiyong', '其他费用'), ('quantity', '重量(吨)'),
    ('rebilldiscamt', '已结金额'), ('rebillsumamt', '总金额'), ('returnqty', '退货数量'), ('sumamt', '总金额'),
    ('sumqty', '总件数'), ('sumquantity', '总重量'), ('taxrate', '税率'), ('unitprice', '单价'), ('unitqty', '件数'),
    ('vendorhksum', '货款总计'), ('gexiangfysum', '各项费用合计'), ('cgsumamt', '采购货款'), ('cgdiscamt', '采购已付金额'),
    ('cgfapiaoamt', '采购已开票金额'), ('wcquantity', '已执行重量'), ('wcunitqty', '已执行件数'),
    ('wfpamt', '未分配金额'), ('yunfeift', '运费分摊'), ('zonglen', '总长度(米)'), ('zzquantity', '中止重量'),
    ('zzunitqty', '中止件数'), ('zucangprice', '租仓单价'), ('zucangqty', '租仓数量'), ('jifeiamt', '已计租金'),
    ('ndays', '不足N天'), ('gudingdays', '固定周期(天数)'), ('mianshoudays', '免收天数'), ('jifeisuanfa', '计费算法'),
    ('jijiashuliang', '计价数量属性'), ('zhongliangdanwei', '重量单位'), ('tijidanwei', '体积(或面积)单位'),
    ('clientflag', '客户类别'), ('vendorflag', '供应商类别'), ('pricetype', '计价类别'), ('sfktype', '类型'),
    ('invoiceflag', '发票类型'), ('zucangtype', '租仓类型'), ('inf_costingtypeid', '成本计价方法'),
    -- dates and periods
    ('billdate', '单据日期'), ('invoicedate', '发票日期'), ('goodsdate', '存放日期'), ('begindate', '租仓开始日期'),
    ('enddate', '租仓结束日期'), ('yyyymm', '会计期间'), ('postyyyymm', '记帐期间'), ('yyyymmbill', '单据期间'),
    ('cw_startyyyymm', '财务启用期间'), ('optionvalue', '期间'),
    -- master data
    ('beginamount', '期初余额'), ('suramt', '已结期初余额'), ('credit', '贷方金额'), ('xianeqty', '货架存放上限'),
    ('topqty', '库存上限(吨)'), ('downqty', '库存下限(吨)'), ('highprice', '最高售价'),
    ('lowprice', '最低售价'), ('minpurcaseqty', '最小采购量'), ('maxpurcaseqty', '最大采购量'),
    ('orderaddqty', '订货增量'), ('minorderqty', '最小订货量'), ('minprice', '数量单价'), ('onecarqty', '每车数量'),
    ('minsaleprice', '最低售价'), ('packingqty', '包装数量'), ('rate', '换算比率'), ('dpprice', '采购价(吨)'),
    ('dsprice', '销售报价(吨)'), ('dmaxpprice', '最高采购价(吨)'), ('dminsprice', '最低报价(吨)'),
    ('dnewprice', '最新价(吨)'), ('mqtynewprice', '最新价(每数量单位)'), ('mqtypprice', '采购价(每数量单位)'),
    ('mqtysprice', '销售报价(每数量单位)'), ('mqtymaxpprice', '最高采购价(每数量单位)'),
    ('mqtyminsprice', '最低报价(每数量单位)'), ('changdu', '长度'), ('maxrate', '最大比率'), ('minrate', '最小比率'),
    ('qiechangdu', '切长度'), ('qiekuandu', '切宽度'), ('dspricetax', '销售报价(吨)-含税价'),
    ('dminspricetax', '最低报价(吨)-含税'), ('rate1', '换算比率1'), ('rate2', '换算比率2'), ('changdumi', '长度(米)'),
    ('mizhong', '米重(公斤)'), ('deqty', '剩余重量'), ('meqty', '剩余件数'), ('msprice', '销售价(每件)'),
    ('mspricetax', '销售价含税(每件)'), ('cgdsprice', '采购价(吨)'), ('cgmsprice', '采购价(每件)'), ('lsrate', '单件重量'),
    ('cg_taxrate', '采购税率'), ('xs_taxrate', '销售税率'), ('xspricen', '销售价格小数位'),
    -- the books
    ('debit', '借方金额'), ('balance', '期初余额'), ('plhavedone', '已结转金额'), ('opening', '期初余额'),
    ('closing', '期末余额'), ('cfdebit', '结转借方'), ('cfcredit', '结转贷方'), ('ydebit', '本年借方'),
    ('ycredit', '本年贷方'), ('ycfdebit', '本年结转借方'), ('ycfcredit', '本年结转贷方'), ('value', '单元格数值'),
    -- stock and money flows, balances
    ('inqty', '入库件数'), ('inquantity', '入库重量'), ('inprice', '入库单价'), ('inamount', '增加金额'),
    ('outqty', '出库件数'), ('outquantity', '出库重量'), ('outprice', '出库单价'), ('outamount', '减少金额'),
    ('eqty', '结存件数'), ('equantity', '结存重量'), ('eprice', '结存单价'), ('eamount', '结存金额'),
    ('difamount', '差额'), ('refqty', '参考数量'), ('batcheamount', '批次金额'), ('zongzhong', '总重量'),
    ('zongtiji', '总体积(或总面积)'), ('ebanshu', '结存板数'), ('feeraw', '应计冷藏费'), ('feeqty', '计费数量'),
    ('ezongzhong', '结存总重量'), ('ezongtiji', '结存总体积'), ('mbqty', '期初件数'), ('minqty', '入库件数'),
    ('moutqty', '出库件数'), ('delta', '变动金额')
  ) c (colname, caption)
 CROSS JOIN (VALUES ('')) t (tablename)
UNION ALL
-- the windows' own words
SELECT t, c, cap
  FROM (VALUES
    -- storage prices of the cold-storage lines and the tariffs
    (ARRAY['storeqgdd', 'storeqtckd', 'storeckdbd', 'storebcrkd', 'storebcckd', 'storezchyd', 'storebchyd',
           'goodstypedj', 'zafeidj', 'detailbillflow'], 'unitprice', '计费单价'),
    (ARRAY['goodstypedj', 'zafeidj'], 'chaoqiprice', '超期计费单价'),
    (ARRAY['goodstypedj', 'zafeidj'], 'jijiashuliang', '计价数量属性'),
    (ARRAY['goodstypedj', 'zafeidj', 'storezchyd'], 'zhongliangdanwei', '计价重量单位'),
    (ARRAY['goodstypedj', 'zafeidj', 'storezchyd'], 'tijidanwei', '计价体积(面积)单位'),
    -- fee lines
    (ARRAY['storeqgds', 'storeqtcks', 'storeckdbs', 'storebcrks', 'storebccks', 'storecgrks', 'storexscks',
           'storezchys', 'storebchys'], 'unitprice', '杂费单价'),
    (ARRAY['storeqgds', 'storeqtcks', 'storeckdbs', 'storebcrks', 'storebccks', 'storecgrks', 'storexscks',
           'storezchys', 'storebchys'], 'unitqty', '计费数量'),
    -- heads
    (ARRAY['storeqgdm', 'storebcrkm'], 'invoiceamt', '免收天数'),
    (ARRAY['storexsskm'], 'sfktype', '收款类型'), (ARRAY['storecgfkm'], 'sfktype', '付款类型'),
    (ARRAY['storeqtckm', 'storebcckm', 'storexsckm', 'storeckdbm'], 'invoicedate', '出库日期'),
    (ARRAY['storexsskm'], 'amt', '收款金额'), (ARRAY['storecgfkm'], 'amt', '付款金额'),
    (ARRAY['storexsfpm', 'storecgfpm'], 'amt', '发票金额'),
    (ARRAY['storecgfkm'], 'mianamt', '免付金额'),
    (ARRAY['storexsskd', 'storecgfkd'], 'amt', '本次金额'), (ARRAY['storexsfpd', 'storecgfpd'], 'amt', '本次开票金额'),
    (ARRAY['storeskdm'], 'sumamt', '收款金额'), (ARRAY['storemovem'], 'discamt', '金额'),
    (ARRAY['storeyunfeifkm'], 'discamt', '付款金额'), (ARRAY['storeyunfeifkm'], 'sumamt', '调平金额'),
    (ARRAY['storefykzd', 'storeqtsrd'], 'quantity', '金额'),
    (ARRAY['storeckpdd'], 'quantity', '实盘(吨)'), (ARRAY['storeckpdd'], 'unitqty', '实盘数量'),
    (ARRAY['storeckpdd'], 'price', '帐面(吨)'), (ARRAY['storeckpdd'], 'unitprice', '帐面数量'),
    (ARRAY['cw_pingzhengm'], 'billdate', '凭证日期'), (ARRAY['cw_pingzhengd'], 'credit', '贷方金额'),
    (ARRAY['client', 'vendor'], 'credit', '信誉额度'),
    (ARRAY['client'], 'beginamount', '应收账款期初'), (ARRAY['vendor'], 'beginamount', '应付款期初'),
    (ARRAY['bank'], 'beginamount', '帐号期初余额'), (ARRAY['yunshudw'], 'beginamount', '期初应付款')
  ) v (ts, c, cap)
 CROSS JOIN LATERAL unnest(v.ts) t;

CREATE OR REPLACE FUNCTION kv_field_caption(p_table text, p_col text) RETURNS text LANGUAGE sql STABLE AS $$
    SELECT coalesce((SELECT c.caption FROM dbo.kv_field_captions c
                      WHERE c.tablename IN (p_table, '') AND c.colname = p_col ORDER BY c.tablename DESC LIMIT 1), p_col)
$$;

-- The refusal of a value: p_rule is a format with the caption (%1$s) and the value (%2$s).
-- Returns nothing: a check constraint calls it only when its test failed.
CREATE OR REPLACE FUNCTION kv_refuse_value(p_table text, p_col text, p_value text, p_rule text) RETURNS boolean
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    RAISE EXCEPTION '%', format(p_rule, dbo.kv_field_caption(p_table, p_col), coalesce(p_value, ''))
          USING ERRCODE = '23514', TABLE = p_table, COLUMN = p_col;
END $$;

-- The first value of a row that is NaN or infinite, refused with its column's caption.
CREATE OR REPLACE FUNCTION kv_refuse_nonfinite(p_table text, p_cols text[], p_values numeric[]) RETURNS boolean
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    FOR i IN 1 .. coalesce(cardinality(p_cols), 0) LOOP
        IF p_values[i] IS NOT NULL AND NOT (p_values[i] > '-Infinity' AND p_values[i] < 'Infinity') THEN
            PERFORM dbo.kv_refuse_value(p_table, p_cols[i], p_values[i]::text, '%1$s的值%2$s不是有效的数字，不能保存');
        END IF;
    END LOOP;
    RETURN true;
END $$;

-- The limits of what a bill line may make the runs derive, so that every figure posting, the
-- fee run and the period runs work out from it fits its column (amounts numeric(18,2), weights
-- numeric(18,3)): a line's weight or volume, a day's storage charge (over the 40,000 days the
-- dates span), a fee line's or a goods line's amount, a contract's monthly rent, and day counts.
-- The checks below and the two problem functions write these values out: a check is planned at
-- every statement that writes its table, and a call of one of these would be run at each.
CREATE OR REPLACE FUNCTION kv_limit_total() RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT 1000000000000::numeric $$;
CREATE OR REPLACE FUNCTION kv_limit_daily() RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT 1000000000::numeric $$;
CREATE OR REPLACE FUNCTION kv_limit_days() RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT 36500 $$;

-- What is wrong with a storage line's figures (NULL when nothing is): its weight, its volume, or
-- what a day of its storage costs at its storage or overdue price, by what the tariff charges.
CREATE OR REPLACE FUNCTION kv_storage_problem(p_qty numeric, p_danzhong numeric, p_dantiji numeric, p_banshu numeric,
                                              p_basis text, p_unit text, p_price numeric, p_overdue numeric)
RETURNS text LANGUAGE sql STABLE AS $$
    SELECT CASE
        WHEN abs(coalesce(p_qty, 0) * coalesce(p_danzhong, 0)) > 1000000000000
        THEN format('总重量（件数×单重）%s公斤超过了上限1,000,000,000,000公斤', trim_scale(abs(p_qty * p_danzhong)))
        WHEN abs(coalesce(p_qty, 0) * coalesce(p_dantiji, 0)) > 1000000000000
        THEN format('总体积(或总面积)（件数×单体积）%s超过了上限1,000,000,000,000', trim_scale(abs(p_qty * p_dantiji)))
        WHEN abs(CASE trim(coalesce(p_basis, ''))
                     WHEN '按重量' THEN coalesce(p_qty, 0) * coalesce(p_danzhong, 0)
                                       / CASE WHEN trim(coalesce(p_unit, '')) = '吨' THEN 1000 ELSE 1 END
                     WHEN '按体积(面积)' THEN coalesce(p_qty, 0) * coalesce(p_dantiji, 0)
                     WHEN '按板数' THEN coalesce(p_banshu, 0)
                     ELSE coalesce(p_qty, 0) END)
             * greatest(abs(coalesce(p_price, 0)), abs(coalesce(p_overdue, 0))) > 1000000000
        THEN '每日冷藏费（计费数量×计费单价）超过了上限1,000,000,000'
    END
$$;

-- What is wrong with a goods line's amount: price times the quantity it is priced by, with
-- discount and tax, may not pass the limit; nor the weight in tons (kept in kilograms).
CREATE OR REPLACE FUNCTION kv_amount_problem(p_qty numeric, p_quantity numeric, p_pricetype integer, p_price numeric,
                                             p_disc numeric, p_tax numeric)
RETURNS text LANGUAGE sql STABLE AS $$
    SELECT CASE
        WHEN abs(coalesce(p_quantity, 0)) > 1000000000
        THEN format('重量(吨)%s超过了上限1,000,000,000吨', trim_scale(p_quantity))
        WHEN abs(coalesce(p_price, 0) * CASE WHEN coalesce(p_pricetype, 1) = 0 THEN coalesce(p_qty, 0) ELSE coalesce(p_quantity, 0) END
                 * coalesce(p_disc, 100) / 100 * (100 + abs(coalesce(p_tax, 0))) / 100) > 1000000000000
        THEN '金额（数量×单价）超过了上限1,000,000,000,000'
    END
$$;

-- A refusal at save of what a row's values make together.
CREATE OR REPLACE FUNCTION kv_refuse_problem(p_table text, p_problem text) RETURNS boolean LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    RAISE EXCEPTION '%，不能保存', p_problem USING ERRCODE = '23514', TABLE = p_table;
END $$;

-- Rows only the server's functions write, worked out from bills, tariffs and master data that
-- the checks below have already let through: they carry no value checks of their own, since
-- posting and the fee run write them in bulk (a check costs every row the fee run rewrites each
-- day). A table in this list must be one workstations cannot write (the catalogue test checks).
CREATE OR REPLACE FUNCTION kv_values_derived() RETURNS text[] LANGUAGE sql IMMUTABLE AS $$
    SELECT ARRAY['detailbillflow', 'storebalance', 'clientbillflow', 'vendorbillflow', 'bankbillflow',
                 'yunshudwbillflow', 'kv_partymonth', 'kv_postdelta', 'kv_stmt_cells', 'cw_balance', 'kv_balance_pend']
$$;

-- The bill kinds whose lines carry a storage tariff (their UNITPRICE is a storage price).
CREATE OR REPLACE FUNCTION kv_tariff_line_tables() RETURNS text[] LANGUAGE sql STABLE AS $$
    SELECT coalesce(array_agg(k.linestable::text), '{}') FROM dbo.billkind k
     WHERE k.handler IN ('coldin', 'coldout', 'transfer', 'rentcontract', 'packcontract') AND k.linestable IS NOT NULL
$$;

-- (Re)makes every value check of the account set from the catalogue. Idempotent: an upgrade
-- that adds a table or a column calls it again. The rules, by the name each goes by:
--   kv_finite         every number of a row is finite (one rule per table over all its numbers);
--   kv_period_<col>   a period column (char(6), name ending in yyyymm) holds a month 199001-209912;
--   kv_date_<col>     the dates of bill heads and the storage dates of lines lie in the range;
--   kv_choice_<col>   the codes picked from fixed lists (party flags, price kind, receipt and
--                     payment kinds, invoice kind, rental kind, costing method);
--   kv_tariff_<col>   tariff method 1-7 and the listed texts of the tariff columns;
--   kv_notneg_<col>   storage prices, free days and day counts are not negative;
--   kv_limit_<...>    what the runs derive from a row fits their columns (see kv_limit_total).
-- A table's rules are one function over its row, kv_valuecheck_<table> (the limits, which rows
-- saved before them may break, kv_limitcheck_<table>), each the one check constraint kv_values
-- (kv_values_limits, NOT VALID, checked after it) of the table; a table is dropped with CASCADE. A check is planned at every statement that writes its
-- table, and bills are saved a line a statement: one call of a function that keeps its plan
-- costs a fraction of planning every rule each time. The rules run in the order of their names.
-- The row checks of storage lines and goods lines as expressions over a row's columns (p_row:
-- '' for the row itself, or a name with its dot), for the checks and for posting.
CREATE OR REPLACE FUNCTION kv_limit_storage_expr(p_row text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
    SELECT format('dbo.kv_storage_problem(%1$sunitqty, %1$sdanzhong, %1$sdantiji, %1$sbanshu, %1$sjijiashuliang, '
                  '%1$szhongliangdanwei, %1$sunitprice, %1$schaoqiprice)', p_row)
$$;
CREATE OR REPLACE FUNCTION kv_limit_amount_expr(p_row text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
    SELECT format('dbo.kv_amount_problem(%1$sunitqty, %1$squantity, %1$spricetype, %1$sunitprice, %1$sdisc, %1$staxrate)', p_row)
$$;
-- Makes a table's check function over its row from its rules ((name, test) pairs, each test
-- true or refusing) and the check constraint kv_values or kv_values_limits that calls it; none when
-- the table has no rule.
CREATE OR REPLACE FUNCTION kv_values_function(p_table text, p_function text, p_constraint text, p_rules text[],
                                              p_not_valid boolean) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    tests text;
BEGIN
    SELECT string_agg(format('(%s)', p_rules[i][2]), E'\n        AND ' ORDER BY p_rules[i][1], i) INTO tests
      FROM generate_subscripts(p_rules, 1) i;
    IF tests IS NULL THEN
        EXECUTE format('DROP FUNCTION IF EXISTS dbo.%I(dbo.%I)', p_function, p_table);
        RETURN;
    END IF;
    -- (a path of its own: called in the writer's path and in the server functions' one, it would
    -- plan its test again at each change between them)
    EXECUTE format('CREATE OR REPLACE FUNCTION dbo.%I(kv_row dbo.%I) RETURNS boolean LANGUAGE plpgsql STABLE
                    SET search_path = pg_catalog, dbo, pg_temp AS $f$
BEGIN
    RETURN %s;
END $f$', p_function, p_table, tests);
    EXECUTE format('ALTER TABLE dbo.%I ADD CONSTRAINT %I CHECK (dbo.%I(%I.*))%s', p_table, p_constraint, p_function,
                   p_table, CASE WHEN p_not_valid THEN ' NOT VALID' ELSE '' END);
END $$;

CREATE OR REPLACE FUNCTION kv_guard_values() RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    t       record;
    c       record;
    nums    text[];
    vals    text;
    signed  boolean;
    tariff  text[] := kv_tariff_line_tables();
    masters text[] := ARRAY(SELECT mastertable::text FROM dbo.billkind WHERE handler = 'coldin');
    receipts text[] := ARRAY(SELECT mastertable::text FROM dbo.billkind WHERE handler = 'receipt');
    payments text[] := ARRAY(SELECT mastertable::text FROM dbo.billkind WHERE handler = 'payment');
    rule    text;
    col     text;
    checks  text[];     -- (name, test) of the rules every row keeps
    limits  text[];     -- (name, test) of the limits
    r       constant text := 'kv_row.';
BEGIN
    FOR t IN SELECT cl.oid, cl.relname::text AS name FROM pg_catalog.pg_class cl
              WHERE cl.relnamespace = 'dbo'::regnamespace AND cl.relkind IN ('r', 'p') AND NOT cl.relispartition
                AND cl.relname <> ALL (kv_values_derived())
              ORDER BY cl.relname LOOP
        FOR c IN SELECT conname FROM pg_catalog.pg_constraint
                  WHERE conrelid = t.oid AND contype = 'c'
                    AND (conname IN ('kv_finite', 'kv_values', 'kv_values_limits')
                         OR conname ~ '^kv_(period|date|choice|tariff|notneg|limit)_') LOOP
            EXECUTE format('ALTER TABLE dbo.%I DROP CONSTRAINT %I', t.name, c.conname);
        END LOOP;
        checks := '{}';
        limits := '{}';

        -- numbers: NaN sorts above every number, so the greatest of them shows it
        SELECT array_agg(a.attname::text ORDER BY a.attnum),
               string_agg(r || format('%I::numeric', a.attname), ', ' ORDER BY a.attnum),
               bool_or(a.atttypid <> 'numeric'::regtype OR a.atttypmod < 0)
          INTO nums, vals, signed
          FROM pg_catalog.pg_attribute a
         WHERE a.attrelid = t.oid AND a.attnum > 0 AND NOT a.attisdropped
           AND a.atttypid IN ('numeric'::regtype, 'float4'::regtype, 'float8'::regtype);
        IF nums IS NOT NULL THEN
            checks := checks || ARRAY[['kv_finite', format(
                           'coalesce(greatest(%s), 0) < ''Infinity''%s OR dbo.kv_refuse_nonfinite(%L, %L, ARRAY[%s])',
                           vals,
                           -- an unconstrained number may also be minus infinity
                           CASE WHEN signed THEN format(' AND coalesce(least(%s), 0) > ''-Infinity''', vals) ELSE '' END,
                           t.name, nums, vals)]];
        END IF;

        FOR c IN SELECT a.attname::text AS col, a.atttypid, format_type(a.atttypid, a.atttypmod) AS typ
                   FROM pg_catalog.pg_attribute a
                  WHERE a.attrelid = t.oid AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum LOOP
            col := r || quote_ident(c.col);
            IF c.typ = 'character(6)' AND c.col ~ 'yyyymm$' THEN
                checks := checks || ARRAY[['kv_period_' || c.col, format(
                               '%1$s IS NULL OR dbo.kv_is_period(%1$s) OR dbo.kv_refuse_value(%2$L, %3$L, %1$s, %4$L)',
                               col, t.name, c.col, '%1$s的值“%2$s”不是有效的年月（199001至209912），不能保存')]];
            END IF;
            -- the dates of a bill head (every head has the posting columns) and the storage dates of lines
            IF (c.col IN ('billdate', 'invoicedate', 'begindate', 'enddate')
                AND EXISTS (SELECT 1 FROM pg_catalog.pg_attribute p WHERE p.attrelid = t.oid AND p.attname = 'postseq'))
               OR (c.col = 'goodsdate' AND EXISTS (SELECT 1 FROM pg_catalog.pg_attribute p
                                                    WHERE p.attrelid = t.oid AND p.attname = 'itemno')) THEN
                checks := checks || ARRAY[['kv_date_' || c.col, format(
                               '%1$s IS NULL OR (%1$s >= %2$L::date AND %1$s < %3$L::date) '
                               'OR dbo.kv_refuse_value(%4$L, %5$L, %1$s::date::text, %6$L)',
                               col, kv_date_min(), kv_date_max() + 1, t.name, c.col,
                               '%1$s的值%2$s不在1990-01-01至2099-12-31之间，不能保存')]];
            END IF;
            -- the codes a window picks from a fixed list: the party flags (0 names a vendor as a
            -- client party, a client as a vendor party), price per piece or weight, the kind of a
            -- receipt (4-6) or payment (1-3), the invoice kind, the rental kind, the costing method
            rule := CASE WHEN c.col IN ('clientflag', 'vendorflag', 'pricetype') THEN format('%s IN (0, 1)', col)
                         WHEN c.col = 'sfktype' THEN format('%s BETWEEN %s AND %s', col,
                                                             CASE WHEN t.name = ANY (receipts) THEN 4 ELSE 1 END,
                                                             CASE WHEN t.name = ANY (payments) THEN 3 ELSE 6 END)
                         WHEN c.col = 'invoiceflag' THEN format('%s BETWEEN 1 AND 3', col)
                         WHEN c.col = 'zucangtype' THEN format('%s IN (1, 2)', col)
                         WHEN c.col = 'inf_costingtypeid' THEN format('%s BETWEEN 1 AND 3', col) END;
            IF rule IS NOT NULL THEN
                checks := checks || ARRAY[['kv_choice_' || c.col, format(
                               '%1$s IS NULL OR %2$s OR dbo.kv_refuse_value(%3$L, %4$L, %1$s::text, %5$L)',
                               col, rule, t.name, c.col,
                               '%1$s的值%2$s不是可选的值（' || CASE c.col
                                   WHEN 'sfktype' THEN CASE WHEN t.name = ANY (receipts) THEN '4至6'
                                                            WHEN t.name = ANY (payments) THEN '1至3' ELSE '1至6' END
                                   WHEN 'invoiceflag' THEN '1至3' WHEN 'inf_costingtypeid' THEN '1至3'
                                   WHEN 'zucangtype' THEN '1、2' ELSE '0、1' END || '），不能保存')]];
            END IF;
            -- the tariff's choices
            rule := CASE c.col
                        -- 0 on bill lines: the windows copy a tariff without a method as 0, which
                        -- charges nothing; the tariffs themselves pick one of the seven
                        WHEN 'jifeisuanfa' THEN format('%s BETWEEN %s AND 7', col,
                                                       CASE WHEN t.name IN ('goodstypedj', 'zafeidj') THEN 1 ELSE 0 END)
                        WHEN 'jijiashuliang' THEN format('trim(%s) IN (%L, %L, %L, %L, %L)', col, '', '按重量',
                                                         '按体积(面积)', '按件数', '按板数')
                        WHEN 'zhongliangdanwei' THEN format('trim(%s) IN (%L, %L, %L)', col, '', '公斤', '吨')
                        WHEN 'tijidanwei' THEN format('trim(%s) IN (%L, %L, %L)', col, '', '立方米', '平方米')
                    END;
            IF rule IS NOT NULL THEN
                checks := checks || ARRAY[['kv_tariff_' || c.col, format(
                               '%1$s IS NULL OR %2$s OR dbo.kv_refuse_value(%3$L, %4$L, %1$s::text, %5$L)',
                               col, rule, t.name, c.col,
                               CASE c.col
                                   WHEN 'jifeisuanfa' THEN '%1$s的值%2$s不是有效的计费算法（1至7），不能保存'
                                   WHEN 'jijiashuliang' THEN '%1$s的值“%2$s”不是可选的值（按重量、按体积(面积)、按件数、按板数），不能保存'
                                   WHEN 'zhongliangdanwei' THEN '%1$s的值“%2$s”不是可选的值（公斤、吨），不能保存'
                                   ELSE '%1$s的值“%2$s”不是可选的值（立方米、平方米），不能保存' END)]];
            END IF;
            -- what may not be negative: storage prices, day counts, free days, the rent, a
            -- party's credit limit
            IF c.col IN ('chaoqiprice', 'ndays', 'gudingdays', 'mianshoudays', 'zucangprice', 'zucangqty')
               OR (c.col = 'credit' AND t.name IN ('client', 'vendor'))
               OR (c.col = 'unitprice' AND (t.name = ANY (tariff) OR t.name IN ('goodstypedj', 'zafeidj')
                                            OR EXISTS (SELECT 1 FROM pg_catalog.pg_attribute p
                                                        WHERE p.attrelid = t.oid AND p.attname = 'zafeidjid')))
               OR (c.col = 'invoiceamt' AND t.name = ANY (masters)) THEN
                checks := checks || ARRAY[['kv_notneg_' || c.col, format(
                               '%1$s IS NULL OR %1$s >= 0 OR dbo.kv_refuse_value(%2$L, %3$L, %4$s::text, %5$L)',
                               col, t.name, c.col,
                               format(CASE WHEN c.atttypid = 'numeric'::regtype THEN 'trim_scale(%s)' ELSE '%s' END, col),
                               '%1$s不能为负数（%2$s），不能保存')]];
            END IF;
            -- day counts and free days: a date moved by them stays a date the runs can count with
            IF c.col IN ('ndays', 'gudingdays', 'mianshoudays') OR (c.col = 'invoiceamt' AND t.name = ANY (masters)) THEN
                limits := limits || ARRAY[['kv_limit_' || c.col, format(
                               '%1$s IS NULL OR %1$s <= %2$s OR dbo.kv_refuse_value(%3$L, %4$L, %5$s::text, %6$L)',
                               col, kv_limit_days(), t.name, c.col,
                               format(CASE WHEN c.atttypid = 'numeric'::regtype THEN 'trim_scale(%s)' ELSE '%s' END, col),
                               '%1$s的值%2$s超过了上限36500天，不能保存')]];
            END IF;
        END LOOP;
        -- what a row's values make together (rows saved before are checked when posted)
        IF t.name = ANY (tariff) THEN
            limits := limits || ARRAY[['kv_limit_storage', format('%1$s IS NULL OR dbo.kv_refuse_problem(%2$L, %1$s)',
                                                                  kv_limit_storage_expr(r), t.name)]];
        ELSIF t.name IN (SELECT k.linestable FROM dbo.billkind k
                          WHERE k.handler IN ('purchase', 'sales', 'direct', 'order', 'purchasereturn', 'otherin',
                                              'opening', 'processing', 'cutting')) THEN
            limits := limits || ARRAY[['kv_limit_amount', format('%1$s IS NULL OR dbo.kv_refuse_problem(%2$L, %1$s)',
                                                                 kv_limit_amount_expr(r), t.name)]];
        END IF;
        IF t.name IN (SELECT k.feestable FROM dbo.billkind k) THEN
            limits := limits || ARRAY[['kv_limit_fee', format(
                           'abs(coalesce(%1$sunitqty, 0) * coalesce(%1$sunitprice, 0)) <= %2$s OR dbo.kv_refuse_problem(%3$L, %4$L)',
                           r, kv_limit_total(), t.name, '杂费金额（计费数量×杂费单价）超过了上限1,000,000,000,000')]];
        END IF;
        IF EXISTS (SELECT 1 FROM pg_catalog.pg_attribute p WHERE p.attrelid = t.oid AND p.attname = 'zucangprice')
           AND EXISTS (SELECT 1 FROM pg_catalog.pg_attribute p WHERE p.attrelid = t.oid AND p.attname = 'zucangqty') THEN
            limits := limits || ARRAY[['kv_limit_rent', format(
                           'abs(coalesce(%1$szucangprice, 0) * coalesce(%1$szucangqty, 0)) <= %2$s OR dbo.kv_refuse_problem(%3$L, %4$L)',
                           r, kv_limit_daily(), t.name, '月租金（租仓单价×租仓数量）超过了上限1,000,000,000')]];
        END IF;
        PERFORM kv_values_function(t.name, 'kv_valuecheck_' || t.name, 'kv_values', checks, false);
        PERFORM kv_values_function(t.name, 'kv_limitcheck_' || t.name, 'kv_values_limits', limits, true);
    END LOOP;
    -- the periods among the account set's options are months too (the rebuild's 199912 included)
    ALTER TABLE dbo.accoptions ADD CONSTRAINT kv_period_option
        CHECK (upper(optionname) NOT IN ('YYYYMM', 'CW_YYYYMM', 'STARTYYYYMM') OR dbo.kv_is_period(optionvalue)
               OR dbo.kv_refuse_value('accoptions', 'optionvalue', optionvalue,
                                      '%1$s的值“%2$s”不是有效的年月（199001至209912），不能保存'));
END $$;

SELECT kv_guard_values();

-- What a goods line of a bill kind must carry to be posted, as an expression over the line
-- (p_row: the alias with its dot) that is the problem's text, or NULL. Storage outbound and
-- transfer lines move more than 0 pieces (0.0001 is stored as 0). Goods bills take
-- neither negative pieces, weights nor prices (a return is a bill of its own), and a line moves
-- pieces or weight. Both keep the limits of kv_guard_values.
CREATE OR REPLACE FUNCTION kv_line_rule(k billkind, p_row text) RETURNS text LANGUAGE sql STABLE AS $$
    SELECT CASE
        WHEN k.handler IN ('coldout', 'transfer') THEN format(
            'CASE WHEN coalesce(%1$sunitqty, 0) <= 0 THEN ''件数是'' || trim_scale(coalesce(%1$sunitqty, 0)) || ''，件数必须大于0'' '
            'ELSE %2$s END', p_row, dbo.kv_limit_storage_expr(p_row))
        -- (an inbound bill refuses negative pieces and a bill with nothing to store itself)
        WHEN k.handler IN ('coldin', 'rentcontract', 'packcontract') THEN dbo.kv_limit_storage_expr(p_row)
        WHEN k.handler = 'stocktake' THEN format(
            'CASE WHEN %1$sunitqty < 0 THEN %2$L || ''不能为负数（'' || trim_scale(%1$sunitqty) || ''）'' '
            'WHEN %1$squantity < 0 THEN %3$L || ''不能为负数（'' || trim_scale(%1$squantity) || ''）'' END',
            p_row, dbo.kv_field_caption(k.linestable, 'unitqty'), dbo.kv_field_caption(k.linestable, 'quantity'))
        ELSE format(
            'CASE WHEN %1$sunitqty < 0 THEN ''件数不能为负数（'' || trim_scale(%1$sunitqty) || ''）'' '
            'WHEN %1$squantity < 0 THEN ''重量(吨)不能为负数（'' || trim_scale(%1$squantity) || ''）'' '
            'WHEN coalesce(%1$sunitqty, 0) = 0 AND coalesce(%1$squantity, 0) = 0 THEN ''件数和重量(吨)都是0'' '
            'WHEN %1$sunitprice < 0 THEN ''单价不能为负数（'' || trim_scale(%1$sunitprice) || ''）'' '
            'ELSE %2$s END', p_row, dbo.kv_limit_amount_expr(p_row))
    END
$$;

-- The bill kinds whose lines or fee lines posting holds to kv_line_rule and the fee limit.
CREATE OR REPLACE FUNCTION kv_has_post_rule(k billkind) RETURNS boolean LANGUAGE sql IMMUTABLE AS $$
    SELECT k.handler IS NOT NULL
       AND ((k.linestable IS NOT NULL AND k.handler IN ('coldin', 'coldout', 'transfer', 'rentcontract', 'packcontract',
                                                        'purchase', 'sales', 'direct', 'order', 'purchasereturn', 'otherin',
                                                        'opening', 'processing', 'cutting', 'stocktake'))
            OR k.feestable IS NOT NULL)
$$;

-- (Re)makes, per bill kind, the function posting asks what is wrong with a bill's lines and fee
-- lines (kv_rule_<master>: the first faulty line in item order, as text, or NULL; a storage date
-- out of place comes before any other fault). A function of its own per kind keeps its plans
-- for the session: it reads the bill's rows once, by the bill, and tests each row in PL/pgSQL
-- (a statement that tests them would be planned again for each bill while its plan is new).
-- Its reads keep one plan for any bill (the look-up by the bill's index): a plan made for each
-- bill id was judged cheaper while the lines tables held few bills, and was then made at every
-- posting. Idempotent: an upgrade that adds a bill kind calls it again.
CREATE OR REPLACE FUNCTION kv_guard_post_rules() RETURNS void LANGUAGE plpgsql AS $body$
DECLARE
    k billkind;
BEGIN
    FOR k IN SELECT * FROM dbo.billkind ORDER BY mastertable LOOP
        CONTINUE WHEN NOT kv_has_post_rule(k);
        EXECUTE format($f$
            CREATE OR REPLACE FUNCTION dbo.%I(p_billid text, p_day date) RETURNS text LANGUAGE plpgsql STABLE
                SET plan_cache_mode = force_generic_plan AS $g$
            DECLARE
                l       record;
                f       record;
                dated   text;
                problem text;
            BEGIN
                %s
                %s
                RETURN coalesce(dated, problem);
            END $g$$f$, 'kv_rule_' || k.mastertable,
            CASE WHEN k.linestable IS NOT NULL AND k.handler <> ALL (ARRAY['receipt', 'payment', 'salesinvoice', 'purchaseinvoice',
                                                                           'expense', 'income'])
                 THEN format('FOR l IN SELECT * FROM dbo.%I b WHERE b.billid = p_billid ORDER BY b.itemno LOOP
                                  %s
                                  IF problem IS NULL THEN
                                      problem := %s;
                                      IF problem IS NOT NULL THEN
                                          problem := ''货品'' || dbo.kv_goods_label(l.goodsid) || ''的'' || problem;
                                      END IF;
                                  END IF;
                              END LOOP;', k.linestable,
                             -- the goods a bill brings into stock were stored on or before the bill's day (the storage
                             -- bills' windows show the date; the others leave it empty, and posting takes the bill's)
                             CASE WHEN k.handler IN ('coldin', 'purchase', 'opening', 'otherin', 'processing', 'cutting', 'stocktake')
                                  THEN format('IF l.goodsdate::date > p_day OR l.goodsdate < %L::date THEN
                                                   dated := ''货品'' || dbo.kv_goods_label(l.goodsid) || ''的存放日期'' || l.goodsdate::date
                                                            || CASE WHEN l.goodsdate::date > p_day THEN ''晚于单据日期'' || p_day
                                                                    ELSE ''不在1990-01-01至2099-12-31之间'' END;
                                                   EXIT;
                                               END IF;', kv_date_min())
                                  ELSE '' END,
                             kv_line_rule(k, 'l.'))
                 ELSE '' END,
            CASE WHEN k.feestable IS NOT NULL
                 THEN format('IF dated IS NULL AND problem IS NULL THEN
                                  FOR f IN SELECT * FROM dbo.%I b WHERE b.billid = p_billid ORDER BY b.itemno LOOP
                                      IF abs(coalesce(f.unitqty, 0) * coalesce(f.unitprice, 0)) > 1000000000000 THEN
                                          problem := ''杂费金额（计费数量×杂费单价）'' || trim_scale(f.unitqty * f.unitprice)
                                                     || ''超过了上限1,000,000,000,000'';
                                          EXIT;
                                      END IF;
                                  END LOOP;
                              END IF;', k.feestable)
                 ELSE '' END);
    END LOOP;
END $body$;

-- What posting checks of a bill before it books it, beyond what each value was checked for when
-- it was saved: a date and a period (rows saved before these checks existed included), storage
-- dates no later than the bill's date on the lines that bring goods into stock, and money bills
-- whose head amount is the sum of their lines.
CREATE OR REPLACE FUNCTION kv_post_check_values(m jsonb, k billkind) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    day    date := (m->>'billdate')::date;
    bad    record;
    problem text;
    lines  numeric;
    amt    numeric := coalesce((m->>'amt')::numeric, 0);
    waived numeric := coalesce((m->>'mianamt')::numeric, 0);
    side   text;
    advance integer := CASE WHEN k.handler = 'receipt' THEN 5 ELSE 2 END;
BEGIN
    IF day IS NULL THEN
        PERFORM kv_refuse('单据日期不能为空，不能记帐');
    ELSIF day NOT BETWEEN kv_date_min() AND kv_date_max() THEN
        PERFORM kv_refuse(format('单据日期%s不在1990-01-01至2099-12-31之间，不能记帐', day));
    END IF;
    IF NOT coalesce(kv_is_period(m->>'yyyymm'), false) THEN
        PERFORM kv_refuse(format('单据的会计期间“%s”不是有效的年月，不能记帐', coalesce(m->>'yyyymm', '')));
    END IF;
    -- the storage dates of what the bill brings into stock, then what a bill of its kind must
    -- carry, line by line: the first line (in item order) that does not is named; rows saved
    -- before the limits of kv_guard_values are held to them here
    IF kv_has_post_rule(k) THEN
        -- (the store's everyday bills by calls that keep their plans)
        IF k.mastertable = 'storeqgdm' THEN
            problem := dbo.kv_rule_storeqgdm(m->>'billid', day);
        ELSIF k.mastertable = 'storeqtckm' THEN
            problem := dbo.kv_rule_storeqtckm(m->>'billid', day);
        ELSE
            EXECUTE format('SELECT dbo.%I($1, $2)', 'kv_rule_' || k.mastertable) INTO problem USING m->>'billid', day;
        END IF;
        IF problem IS NOT NULL THEN
            PERFORM kv_refuse(problem || '，不能记帐');
        END IF;
    END IF;
    IF k.handler = 'coldin' AND (m->>'invoiceamt')::numeric > kv_limit_days() THEN
        PERFORM kv_refuse(format('免收天数的值%s超过了上限36500天，不能记帐', trim_scale((m->>'invoiceamt')::numeric)));
    END IF;
    IF abs(coalesce((m->>'zucangprice')::numeric, 0) * coalesce((m->>'zucangqty')::numeric, 0)) > kv_limit_daily() THEN
        PERFORM kv_refuse('月租金（租仓单价×租仓数量）超过了上限1,000,000,000，不能记帐');
    END IF;
    -- amounts: a money bill moves money one way, the way its kind says (a refund or a return has a
    -- bill of its own), and something
    IF k.handler IN ('receipt', 'payment', 'salesinvoice', 'purchaseinvoice') THEN
        IF amt < 0 THEN
            PERFORM kv_refuse(format('%s不能为负数（%s），不能记帐', kv_field_caption(k.mastertable, 'amt'), trim_scale(amt)));
        ELSIF waived < 0 THEN
            PERFORM kv_refuse(format('%s不能为负数（%s），不能记帐', kv_field_caption(k.mastertable, 'mianamt'), trim_scale(waived)));
        END IF;
    ELSIF k.handler IN ('expense', 'income') THEN
        EXECUTE format('SELECT coalesce(sum(quantity), 0) AS total, min(quantity) AS least FROM dbo.%I WHERE billid = $1',
                       k.linestable) INTO bad USING m->>'billid';
        IF bad.least < 0 THEN
            PERFORM kv_refuse(format('金额不能为负数（%s），不能记帐', trim_scale(bad.least)));
        ELSIF bad.total = 0 THEN
            PERFORM kv_refuse('金额合计为0，没有可记帐的内容，不能记帐');
        END IF;
    ELSIF k.handler = 'cashreceipt' AND coalesce((m->>'sumamt')::numeric, 0) <= 0 THEN
        PERFORM kv_refuse(format('收款金额必须大于0（现为%s），不能记帐', trim_scale(coalesce((m->>'sumamt')::numeric, 0))));
    ELSIF k.handler = 'banktransfer' AND coalesce((m->>'discamt')::numeric, 0) <= 0 THEN
        PERFORM kv_refuse(format('金额必须大于0（现为%s），不能记帐', trim_scale(coalesce((m->>'discamt')::numeric, 0))));
    ELSIF k.handler = 'freightpay' THEN
        IF coalesce((m->>'discamt')::numeric, 0) < 0 OR coalesce((m->>'sumamt')::numeric, 0) < 0 THEN
            PERFORM kv_refuse('付款金额和调平金额不能为负数，不能记帐');
        ELSIF coalesce((m->>'discamt')::numeric, 0) = 0 AND coalesce((m->>'sumamt')::numeric, 0) = 0 THEN
            PERFORM kv_refuse('付款金额和调平金额都是0，没有可记帐的内容，不能记帐');
        END IF;
    END IF;
    -- a receipt, payment or invoice register settles with its lines what its head says
    IF k.handler IN ('receipt', 'payment', 'salesinvoice', 'purchaseinvoice') THEN
        EXECUTE format('SELECT coalesce(sum(amt), 0) FROM dbo.%I WHERE billid = $1', k.linestable)
           INTO lines USING m->>'billid';
        side := CASE WHEN k.handler = 'receipt' THEN '收款' ELSE '付款' END;
        IF k.handler IN ('salesinvoice', 'purchaseinvoice') THEN
            IF amt <> lines THEN
                PERFORM kv_refuse(format('发票金额%s和发票明细项总金额%s不相等，不能记帐', trim_scale(amt), trim_scale(lines)));
            END IF;
        ELSIF coalesce((m->>'sfktype')::integer, 0) = advance THEN
            -- an advance settles no bill
            IF lines <> 0 THEN
                PERFORM kv_refuse(format('预%s不冲销单据，%s明细项的本次金额合计应为0（现为%s），不能记帐',
                                         side, side, trim_scale(lines)));
            END IF;
        ELSIF amt + waived <> lines THEN
            PERFORM kv_refuse(format('%s金额%s（免%s金额%s）和%s明细项总金额%s不相等，不能记帐',
                                     side, trim_scale(amt), left(side, 1), trim_scale(waived), side, trim_scale(lines)));
        END IF;
    END IF;
END $$;

SELECT kv_guard_post_rules();
