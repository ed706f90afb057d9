-- Ids that name master data: a row saved with an id names an existing row, and a master row
-- that bills, flows or balances use stays (and keeps its key). One list, kv_references, says
-- which column of which table names what; the checks at save, the in-use guards and their
-- indexes are all made from it by kv_guard_references(). See db/README.md, "References".

-- The master data a column can name: its table, its key (what the columns hold), the word
-- for it in messages, and whether this script guards its rows (the subjects keep their own
-- guards, 600_subjects.sql and 651_subjectbalances.sql) and their key (a unit is named by its
-- name, which may change: goods and fee items keep the old text).
CREATE OR REPLACE VIEW kv_reference_targets AS
SELECT * FROM (VALUES
    ('client',     'client',      'clientid',        '客户',           true,  true),
    ('vendor',     'vendor',      'vendorid',        '供应商',         true,  true),
    ('goods',      'goods',       'goodsid',         '货品',           true,  true),
    ('store',      'store',       'storeid',         '仓库',           true,  true),
    ('slot',       'storehuojia', 'storeidhuojiaid', '货架号',         true,  true),
    ('tariff',     'goodstypedj', 'goodstypedjid',   '货品类别与定价', true,  true),
    ('feeitem',    'zafeidj',     'zafeidjid',       '杂费',           true,  true),
    ('employee',   'employ',      'empid',           '员工',           true,  true),
    ('emptype',    'emptype',     'code',            '员工类型',       true,  true),
    ('department', 'bumen',       'bumenid',         '部门',           true,  true),
    ('bank',       'bank',        'bankid',          '现金银行帐户',   true,  true),
    ('paytype',    'paytype',     'paytypeid',       '收付款方式',     true,  true),
    ('carrier',    'yunshudw',    'yunshudwid',      '运输单位',       true,  true),
    ('unit',       'unit',        'unitname',        '计量单位',       true,  false),
    ('area',       'area',        'lcode',           '区域',           true,  true),
    ('intype',     'intype',      'lcode',           '收入类别',       true,  true),
    ('outtype',    'outtype',     'lcode',           '支出类别',       true,  true),
    ('goodstype',  'goodstypenew', 'lcode',          '货品类别',       true,  true),
    ('subject',    'iteminfo',    'itembm',          '科目',           false, true)
) v (target, tablename, keycol, noun, guarded, keepskey);

-- Every column that names master data. target: one of the targets above, or 'place' (a shelf
-- slot or a store: the lines of the cold-storage bills name slots, the trade bills stores),
-- 'party' (a client, or a vendor where the flag column is 0, as viewclient has them) and
-- 'vparty' (a vendor, or a client where the flag is 0, as viewvendor). atsave: checked when
-- the row is saved; inuse: keeps the row it names. cond: the rows of the table that count;
-- usedby: what the table is called in a message (bill tables are called by their bill kind
-- and number).
CREATE OR REPLACE VIEW kv_references AS
WITH heads AS (
    SELECT k.mastertable::text AS t, k.handler::text AS h FROM dbo.billkind k WHERE k.mastertable <> 'cw_pingzhengm'
    UNION ALL SELECT 'storegjrkm', 'valuation'
), goodslines AS (
    SELECT k.linestable::text AS t, k.handler::text AS h FROM dbo.billkind k
     WHERE k.linestable IS NOT NULL
       AND EXISTS (SELECT 1 FROM pg_catalog.pg_attribute a
                    WHERE a.attrelid = ('dbo.' || k.linestable)::regclass AND a.attname = 'goodsdate')
    UNION ALL SELECT 'storegjrkd', 'valuation'
), refs (tablename, colname, target, flagcol, caption, atsave, inuse, cond, usedby) AS (
    -- bill heads: the employee and department of every bill but the cash bills that reuse the column
    SELECT t, 'empid', 'employee', NULL, '经手人', true, true, NULL, NULL FROM heads
    UNION ALL SELECT t, 'bumenid', 'department', NULL, '部门', true, true, NULL, NULL FROM heads
     WHERE h NOT IN ('banktransfer', 'freightpay')
    UNION ALL SELECT t, 'bankid', 'bank', NULL, '帐户', true, true, NULL, NULL FROM heads
    -- the sales order keeps a store in its pay type's column
    UNION ALL SELECT t, 'paytypeid', 'paytype', NULL, '收付款方式', true, true, NULL, NULL FROM heads
     WHERE t <> 'storexsddm'
    -- the party of the bill
    UNION ALL SELECT t, 'clientid', 'party', 'clientflag', '客户', true, true, NULL, NULL FROM heads
     WHERE h IN ('coldin', 'coldout', 'transfer', 'rentcontract', 'packcontract', 'processing', 'direct', 'expense',
                 'income') OR t = 'storexsddm'
    UNION ALL SELECT t, 'clientid', 'client', NULL, CASE WHEN h = 'cashreceipt' THEN '客户' ELSE '货主' END,
                     true, true, NULL, NULL FROM heads
     WHERE h IN ('purchase', 'sales', 'cashreceipt')
    UNION ALL SELECT t, 'newclientid', 'party', 'clientflag', '客户名称', true, true, NULL, NULL FROM heads WHERE h = 'sales'
    UNION ALL SELECT t, 'vendorid', 'vparty', 'vendorflag', '供应商', true, true, NULL, NULL FROM heads
     WHERE h IN ('purchase', 'purchasereturn', 'direct', 'valuation') OR t = 'storecgddm'
    UNION ALL SELECT t, 'vendor_client_id', 'client', NULL, '客户', true, true, NULL, NULL FROM heads
     WHERE h IN ('receipt', 'salesinvoice')
    UNION ALL SELECT t, 'vendor_client_id', 'vparty', 'vendorflag', '供应商', true, true, NULL, NULL FROM heads
     WHERE h IN ('payment', 'purchaseinvoice')
    -- the cash bills: accounts, carrier and pay type in the columns their windows use
    UNION ALL SELECT t, 'vendorid', 'bank', NULL, CASE WHEN h = 'banktransfer' THEN '转出帐户' ELSE '现金银行' END,
                     true, true, NULL, NULL FROM heads WHERE h IN ('expense', 'income', 'banktransfer')
    UNION ALL SELECT t, 'bumenid', 'bank', NULL, '转入帐户', true, true, NULL, NULL FROM heads WHERE h = 'banktransfer'
    UNION ALL SELECT t, 'vendorid', 'carrier', NULL, '运输单位', true, true, NULL, NULL FROM heads WHERE h = 'freightpay'
    UNION ALL SELECT t, 'clientid', 'paytype', NULL, '付款方式', true, true, NULL, NULL FROM heads WHERE h = 'freightpay'
    -- the carriers of the freight block
    UNION ALL SELECT t, c, 'carrier', NULL, CASE c WHEN 'chachesid' THEN '叉车商' ELSE '盘运商' END, true, true, NULL, NULL
      FROM heads CROSS JOIN unnest(ARRAY['chachesid', 'panyunsid']) c
     WHERE EXISTS (SELECT 1 FROM pg_catalog.pg_attribute a WHERE a.attrelid = ('dbo.' || t)::regclass AND a.attname = c)
    -- the source of a cutting
    UNION ALL SELECT t, 'storeid', 'place', NULL, '领料仓库', true, true, NULL, NULL FROM heads WHERE h = 'cutting'
    UNION ALL SELECT t, 'goodsid', 'goods', NULL, '领料的货品', true, true, NULL, NULL FROM heads WHERE h = 'cutting'
    -- goods lines (the contracts' lines carry a fixed goods id of no goods)
    UNION ALL SELECT t, 'goodsid', 'goods', NULL, '货品编码', true, true, NULL, NULL FROM goodslines
     WHERE h NOT IN ('rentcontract', 'packcontract')
    UNION ALL SELECT t, 'storeid', 'place', NULL,
                     CASE WHEN h IN ('coldin', 'coldout', 'transfer', 'packcontract') THEN '仓库名称与货架号' ELSE '仓库' END,
                     true, true, NULL, NULL FROM goodslines WHERE h <> 'rentcontract'
    UNION ALL SELECT t, 'instoreid', 'place', NULL, '调入仓库与货架号', true, true, NULL, NULL FROM goodslines WHERE h = 'transfer'
    UNION ALL SELECT t, 'goodstypedjid', 'tariff', NULL, '定价类别编码', true, true, NULL, NULL FROM goodslines
     WHERE h = 'rentcontract'
    -- fee lines, money lines, voucher lines
    UNION ALL SELECT k.feestable, 'zafeidjid', 'feeitem', NULL, '杂费编码', true, true, NULL, NULL
      FROM dbo.billkind k WHERE k.feestable IS NOT NULL
    UNION ALL SELECT k.linestable, 'storeid', CASE k.handler WHEN 'expense' THEN 'outtype' ELSE 'intype' END, NULL,
                     CASE k.handler WHEN 'expense' THEN '费用类别' ELSE '收入类别' END, true, true, NULL, NULL
      FROM dbo.billkind k WHERE k.handler IN ('expense', 'income')
    UNION ALL SELECT 'cw_pingzhengd', 'itembm', 'subject', NULL, '科目代码', true, false, NULL, NULL
    -- the subjects' opening balances (their own guards keep a subject with a balance)
    UNION ALL SELECT t, 'itembm', 'subject', NULL, '科目代码', true, false, NULL, NULL
      FROM unnest(ARRAY['cw_initbala', 'bmqc', 'xmqc']) t
    -- master data naming master data
    UNION ALL SELECT * FROM (VALUES
        ('goods', 'goodstypedjid', 'tariff', NULL, '货品类别', true, true, NULL, '货品资料'),
        ('goods', 'unit', 'unit', NULL, '单位', false, true, NULL, '货品资料'),
        ('zafeidj', 'unit', 'unit', NULL, '计费单位', false, true, NULL, '杂费资料'),
        ('client', 'areaid', 'area', NULL, '所属区域', true, true, NULL, '客户资料'),
        ('vendor', 'areaid', 'area', NULL, '所属区域', true, true, NULL, '供应商资料'),
        ('client', 'empid', 'employee', NULL, '业务员', true, true, NULL, '客户资料'),
        ('vendor', 'empid', 'employee', NULL, '业务员', true, true, NULL, '供应商资料'),
        ('client', 'bumenid', 'department', NULL, '部门', true, true, NULL, '客户资料'),
        ('vendor', 'bumenid', 'department', NULL, '部门', true, true, NULL, '供应商资料'),
        ('paytype', 'bankid', 'bank', NULL, '缺省收付帐户', true, true, NULL, '收付款方式'),
        ('employ', 'emptypeid', 'emptype', NULL, '员工类别', true, true, NULL, '员工资料'),
        -- a goods type keeps its goods and its sub-types (the top type "00" has no parent)
        ('goods', 'lcode', 'goodstype', NULL, '类别编号', true, true, NULL, '货品资料'),
        ('goodstypenew', 'prevno', 'goodstype', NULL, '上级类别', true, true, NULL, '货品类别'),
        ('goodsinitvendor', 'goodsid', 'goods', NULL, '货品', true, false, NULL, NULL),
        ('goodsinitvendor', 'vendorid', 'vendor', NULL, '供应商', true, false, NULL, NULL),
        -- stock and money flows and stock balances, written by posting from the bills above
        ('detailbillflow', 'goodsid', 'goods', NULL, NULL, false, true, 'inoutflag = 1', '库存流水'),
        ('detailbillflow', 'clientid', 'client', NULL, NULL, false, true, 'inoutflag = 1', '库存流水'),
        ('detailbillflow', 'storeidhuojiaid', 'place', NULL, NULL, false, true, 'inoutflag = 1', '库存流水'),
        ('storebalance', 'goodsid', 'goods', NULL, NULL, false, true, NULL, '库存余额'),
        ('clientbillflow', 'clientid', 'party', 'clientflag', NULL, false, true, NULL, '客户往来帐'),
        ('vendorbillflow', 'vendorid', 'vparty', 'vendorflag', NULL, false, true, NULL, '供应商往来帐'),
        ('bankbillflow', 'bankid', 'bank', NULL, NULL, false, true, NULL, '现金银行帐'),
        ('yunshudwbillflow', 'yunshudwid', 'carrier', NULL, NULL, false, true, NULL, '运费往来帐')
    ) v (tablename, colname, target, flagcol, caption, atsave, inuse, cond, usedby)
)
SELECT tablename::text, colname::text, target::text, flagcol::text, caption::text, atsave, inuse, cond::text, usedby::text
  FROM refs;

-- The look-up that finds the row an id names (a PL/pgSQL statement for the save check; its
-- FOUND tells), v being the id's expression. A party is a vendor where its flag f is 0, a
-- vendor party a client; a place a shelf slot or a store. The row found is locked against
-- deletion and key changes until the transaction ends, as a foreign key would: the in-use
-- guard of a delete or key change then waits for the save, and a save after the delete waits
-- for it and then finds no row (see kv_in_use_guard). A lock this transaction already holds
-- is found on the row and costs no write.
DROP FUNCTION IF EXISTS kv_ref_lookup(text, text, text, boolean);
CREATE OR REPLACE FUNCTION kv_ref_lookup(p_target text, v text, f text) RETURNS text
LANGUAGE plpgsql STABLE AS $$
DECLARE
    t record;
BEGIN
    CASE p_target
        WHEN 'party' THEN
            RETURN format('IF coalesce(%s, 1) = 0 THEN %s; ELSE %s; END IF', f, dbo.kv_ref_lookup('vendor', v, NULL),
                          dbo.kv_ref_lookup('client', v, NULL));
        WHEN 'vparty' THEN
            RETURN format('IF coalesce(%s, 1) = 0 THEN %s; ELSE %s; END IF', f, dbo.kv_ref_lookup('client', v, NULL),
                          dbo.kv_ref_lookup('vendor', v, NULL));
        WHEN 'place' THEN
            RETURN format('%s; IF NOT FOUND THEN %s; END IF', dbo.kv_ref_lookup('slot', v, NULL),
                          dbo.kv_ref_lookup('store', v, NULL));
        -- named by its code, which is no key: the row is held against any change
        WHEN 'emptype' THEN
            RETURN format('PERFORM 1 FROM dbo.emptype WHERE code = %s LIMIT 1 FOR SHARE', v);
        WHEN 'unit' THEN
            RETURN format('PERFORM 1 FROM dbo.unit WHERE unitname = %s LIMIT 1', v);
        ELSE
            SELECT * INTO t FROM dbo.kv_reference_targets x WHERE x.target = p_target;
            IF NOT FOUND THEN
                RAISE EXCEPTION 'kv_references: unknown target %', p_target;
            END IF;
            RETURN format('PERFORM 1 FROM dbo.%I WHERE %I = %s FOR KEY SHARE', t.tablename, t.keycol, v);
    END CASE;
END $$;

CREATE OR REPLACE FUNCTION kv_refuse_reference(p_table text, p_col text, p_value text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION '%', format('%s“%s”不存在，不能保存',
                                coalesce((SELECT r.caption FROM dbo.kv_references r WHERE r.tablename = p_table AND r.colname = p_col
                                           ORDER BY r.target LIMIT 1), p_col), p_value)
          USING ERRCODE = '23503', TABLE = p_table, COLUMN = p_col;
END $$;

-- A master row as messages name it: the word for it and its code and name.
CREATE OR REPLACE FUNCTION kv_ref_label(p_target text, r jsonb) RETURNS text LANGUAGE sql STABLE AS $$
    SELECT (SELECT t.noun FROM dbo.kv_reference_targets t WHERE t.target = p_target) || '【'
           || CASE p_target
                  -- a slot's sort key is its shelf's code (the shelf may be going with it)
                  -- (a store whose key changed is found by its new key, r->'new')
                  WHEN 'slot' THEN coalesce((SELECT trim(s.storename) FROM dbo.store s
                                              WHERE s.storeid IN (r->>'storeid', r->'new'->>'storeid') LIMIT 1),
                                            r->>'storeid', '')
                                   || ' ' || coalesce((SELECT trim(h.code) FROM dbo.huojia h WHERE h.huojiaid = r->>'huojiaid'),
                                                      nullif(trim(r->>'remark'), ''), r->>'huojiaid', '')
                  WHEN 'unit' THEN coalesce(r->>'unitname', '')
                  ELSE trim(coalesce(r->>'code', r->>'lcode', '') || ' '
                            || coalesce(r->>'name', r->>'storename', r->>'bumenname', r->>'bankname', r->>'paytypename',
                                        r->>'yunshudwname', r->>'itemmc', ''))
              END || '】'
$$;

-- The first use of a master row's key: the bill kind and number, or what else uses it; NULL
-- when nothing does. Each table is probed by index (kv_guard_references makes the indexes the
-- lines and flows need; bill heads and master data are small).
-- (Volatile: each look-up sees what was committed up to it, also by a save the guarded
-- statement waited for.)
CREATE OR REPLACE FUNCTION kv_used_by(p_target text, p_key text) RETURNS text LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    r     record;
    cond  text;
    hit   text;
    mtab  text;
    kname text;
    code  text;
BEGIN
    IF p_key IS NULL THEN
        RETURN NULL;
    END IF;
    FOR r IN SELECT x.* FROM dbo.kv_references x
              WHERE x.inuse AND to_regclass('dbo.' || x.tablename) IS NOT NULL
                AND (x.target = p_target
                     OR (x.target = 'place' AND p_target IN ('slot', 'store'))
                     OR (x.target IN ('party', 'vparty') AND p_target IN ('client', 'vendor')))
              ORDER BY x.usedby IS NOT NULL, x.tablename, x.colname LOOP
        cond := CASE WHEN r.target = 'party' AND p_target = 'client' OR r.target = 'vparty' AND p_target = 'vendor'
                     THEN format(' AND coalesce(%I, 1) <> 0', r.flagcol)
                     WHEN r.target IN ('party', 'vparty') THEN format(' AND %I = 0', r.flagcol)
                     ELSE '' END
                || CASE WHEN r.cond IS NOT NULL THEN ' AND ' || r.cond ELSE '' END;
        EXECUTE format('SELECT %s::text FROM dbo.%I WHERE %I = $1%s LIMIT 1',
                       CASE WHEN r.usedby IS NULL THEN 'billid' ELSE '1' END, r.tablename, r.colname, cond)
           INTO hit USING p_key;
        IF hit IS NOT NULL THEN
            IF r.usedby IS NOT NULL THEN
                RETURN r.usedby;
            END IF;
            SELECT k.mastertable, k.name INTO mtab, kname FROM dbo.billkind k
             WHERE r.tablename IN (k.mastertable, k.linestable, k.feestable);
            IF mtab IS NULL THEN
                mtab := 'storegjrkm';
                kname := '估价入库单';
            END IF;
            EXECUTE format('SELECT code FROM dbo.%I WHERE billid = $1', mtab) INTO code USING hit;
            RETURN kname || coalesce(code, '');
        END IF;
    END LOOP;
    RETURN NULL;
END $$;

-- After a master row is deleted or its key changed: refused while anything uses the old key.
-- TG_ARGV: the target and its key column.
-- No table lock: the delete or key change holds the master row itself, which conflicts with the
-- FOR KEY SHARE a save's check takes on it (kv_ref_lookup). A save that locked the row first
-- makes this statement wait until it ends; the look-ups below then run each with a fresh
-- snapshot (kv_used_by is volatile, at READ COMMITTED) and see what it committed. A save that
-- comes later waits for this transaction and then finds no row. Under another isolation level
-- the look-ups would see only the transaction's first snapshot, so the guard refuses to run.
-- As the owner, so that what it reads does not depend on the session's grants.
CREATE OR REPLACE FUNCTION kv_in_use_guard() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, dbo, pg_temp AS $$
DECLARE
    key  text := to_jsonb(old) ->> TG_ARGV[1];
    used text;
BEGIN
    IF TG_OP = 'UPDATE' AND (to_jsonb(new) ->> TG_ARGV[1]) IS NOT DISTINCT FROM key THEN
        RETURN NULL;
    END IF;
    IF pg_catalog.current_setting('transaction_isolation') <> 'read committed' THEN
        RAISE EXCEPTION '删除资料或修改其编号只能在读已提交（read committed）的事务中进行' USING ERRCODE = '25000';
    END IF;
    -- the company's own business owns the stock of every bill without a client
    IF TG_ARGV[0] = 'client' AND key = '9999' THEN
        RAISE EXCEPTION '自营业务（9999）是本公司自己，不能删除或修改' USING ERRCODE = '23503';
    END IF;
    used := dbo.kv_used_by(TG_ARGV[0], key);
    IF used IS NOT NULL THEN
        RAISE EXCEPTION '%', format('%s已经被%s使用，不能%s',
                                    dbo.kv_ref_label(TG_ARGV[0], to_jsonb(old) || CASE TG_OP WHEN 'UPDATE'
                                                     THEN jsonb_build_object('new', to_jsonb(new)) ELSE '{}' END),
                                    used,
                                    CASE TG_OP WHEN 'DELETE' THEN '删除' ELSE '修改其编号' END)
              USING ERRCODE = '23503', TABLE = TG_TABLE_NAME;
    END IF;
    RETURN NULL;
END $$;

-- (Re)makes, from kv_references: one check trigger per table whose columns name master data
-- (kv_refs, its function kv_refs_<table> with each column's look-up written out, so that
-- PL/pgSQL keeps their plans); the in-use guard of every target table (kv_in_use); and the
-- indexes the in-use look-ups need on the lines and flows. Idempotent: an upgrade that adds a
-- bill kind or a column calls it again.
CREATE OR REPLACE FUNCTION kv_guard_references() RETURNS void LANGUAGE plpgsql AS $body$
DECLARE
    t    record;
    r    record;
    body text;
    cols text[];
BEGIN
    FOR t IN SELECT x.tablename FROM dbo.kv_references x
              WHERE x.atsave AND to_regclass('dbo.' || x.tablename) IS NOT NULL
              GROUP BY x.tablename ORDER BY x.tablename LOOP
        body := '';
        cols := '{}';
        FOR r IN SELECT * FROM dbo.kv_references x WHERE x.tablename = t.tablename AND x.atsave ORDER BY x.colname LOOP
            -- an empty or blank id names nothing and passes (a new bill before its party is picked),
            -- and so does a tree's top, "0000", as a parent
            body := body || format($f$
    IF (TG_OP = 'INSERT' OR new.%1$I IS DISTINCT FROM old.%1$I%2$s) AND trim(new.%1$I::text) <> ''%5$s THEN
        %3$s;
        IF NOT FOUND THEN
            PERFORM dbo.kv_refuse_reference(%4$L, %1$L, new.%1$I::text);
        END IF;
    END IF;$f$, r.colname,
                CASE WHEN r.flagcol IS NOT NULL THEN format(' OR new.%1$I IS DISTINCT FROM old.%1$I', r.flagcol) ELSE '' END,
                dbo.kv_ref_lookup(r.target, format('new.%I::text', r.colname),
                                  CASE WHEN r.flagcol IS NOT NULL THEN format('new.%I::integer', r.flagcol) END),
                t.tablename,
                CASE WHEN r.colname = 'prevno' THEN format(' AND trim(new.%I::text) <> %L', r.colname, '0000') ELSE '' END);
            cols := cols || r.colname || coalesce(r.flagcol, r.colname);
        END LOOP;
        -- as the owner, so that the locks do not depend on what the session may write
        EXECUTE format('CREATE OR REPLACE FUNCTION dbo.%I() RETURNS trigger LANGUAGE plpgsql
                        SECURITY DEFINER SET search_path = pg_catalog, dbo, pg_temp AS $g$
BEGIN%s
    RETURN new;
END $g$', 'kv_refs_' || t.tablename, body);
        EXECUTE format('DROP TRIGGER IF EXISTS kv_refs ON dbo.%I', t.tablename);
        EXECUTE format('CREATE TRIGGER kv_refs BEFORE INSERT OR UPDATE OF %s ON dbo.%I FOR EACH ROW EXECUTE FUNCTION dbo.%I()',
                       (SELECT string_agg(DISTINCT format('%I', c), ', ') FROM unnest(cols) c), t.tablename,
                       'kv_refs_' || t.tablename);
    END LOOP;

    FOR t IN SELECT * FROM dbo.kv_reference_targets x WHERE x.guarded LOOP
        -- a save's FOR KEY SHARE keeps out a change of the key only if the key is unique
        IF t.keepskey AND t.target <> 'emptype' AND NOT EXISTS (
               SELECT 1 FROM pg_catalog.pg_index i JOIN pg_catalog.pg_attribute a
                   ON a.attrelid = i.indrelid AND a.attnum = i.indkey[0]
                WHERE i.indrelid = ('dbo.' || t.tablename)::regclass AND i.indisunique AND i.indnatts = 1
                  AND i.indpred IS NULL AND i.indexprs IS NULL AND a.attname = t.keycol) THEN
            RAISE EXCEPTION 'kv_references: %.% is no unique key', t.tablename, t.keycol;
        END IF;
        EXECUTE format('DROP TRIGGER IF EXISTS kv_in_use ON dbo.%I', t.tablename);
        EXECUTE format('CREATE TRIGGER kv_in_use AFTER DELETE%s ON dbo.%I FOR EACH ROW EXECUTE FUNCTION dbo.kv_in_use_guard(%L, %L)',
                       CASE WHEN t.keepskey THEN format(' OR UPDATE OF %I', t.keycol)
                                                 -- a slot's key follows its store and shelf
                                                 || CASE WHEN t.target = 'slot' THEN ', storeid, huojiaid' ELSE '' END
                            ELSE '' END,
                       t.tablename, t.target, t.keycol);
    END LOOP;

    -- the look-ups of the in-use guard on the lines and the flows go by index
    FOR r IN SELECT x.tablename, x.colname, x.cond FROM dbo.kv_references x
              WHERE x.inuse AND to_regclass('dbo.' || x.tablename) IS NOT NULL
                AND (x.tablename = 'detailbillflow'
                     OR EXISTS (SELECT 1 FROM pg_catalog.pg_attribute a
                                 WHERE a.attrelid = ('dbo.' || x.tablename)::regclass AND a.attname = 'itemno'))
                AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_index i
                                  JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = i.indkey[0]
                                 WHERE i.indrelid = ('dbo.' || x.tablename)::regclass AND a.attname = x.colname
                                   AND i.indpred IS NULL) LOOP
        EXECUTE format('CREATE INDEX IF NOT EXISTS %I ON dbo.%I (%I)%s', 'kv_ref_' || r.tablename || '_' || r.colname,
                       r.tablename, r.colname, CASE WHEN r.cond IS NOT NULL THEN ' WHERE ' || r.cond ELSE '' END);
    END LOOP;
END $body$;

SELECT kv_guard_references();
