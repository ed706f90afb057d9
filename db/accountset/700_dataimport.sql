-- Excel import of goods, vendors and clients. The workstation stages the sheet's rows as text
-- in its temporary table temtable1 (kv_row: the sheet order; one column per matched field,
-- named by sys_dicttable.fieldname); kv_import_check refuses the rows that cannot go in and
-- names why, kv_import_rows then adds the rest with new keys, in the caller's transaction.

-- The data dictionary: which columns of the three tables a sheet may fill, under which
-- display name (also the name a sheet column is matched by), and which must be matched.
CREATE TABLE sys_dicttable (
    tablename   varchar(30) NOT NULL,
    fieldname   varchar(30) NOT NULL,
    chinesename varchar(30) NOT NULL,
    execlin     integer NOT NULL DEFAULT 1,
    execlinmust integer NOT NULL DEFAULT 0,
    sortno      integer NOT NULL DEFAULT 0,
    PRIMARY KEY (tablename, fieldname)
);

INSERT INTO dbo.sys_dicttable (tablename, fieldname, chinesename, execlinmust, sortno) VALUES
    ('GOODS', 'code', '编号', 1, 1), ('GOODS', 'name', '名称', 1, 2), ('GOODS', 'lcode', '类别编号', 1, 3),
    ('GOODS', 'specname', '规格', 0, 4), ('GOODS', 'modelname', '型号', 0, 5), ('GOODS', 'unit', '计量单位', 0, 6),
    ('GOODS', 'makearea', '产地', 0, 7), ('GOODS', 'factory', '生产厂家', 0, 8),
    ('GOODS', 'topqty', '库存上限', 0, 9), ('GOODS', 'downqty', '库存下限', 0, 10),
    ('GOODS', 'highprice', '最高售价', 0, 11), ('GOODS', 'lowprice', '最低售价', 0, 12),
    ('GOODS', 'memo', '备注', 0, 13);
INSERT INTO dbo.sys_dicttable (tablename, fieldname, chinesename, execlinmust, sortno)
SELECT t, f, c, m, s
  FROM (VALUES ('VENDOR'), ('CLIENT')) AS tables (t)
 CROSS JOIN (VALUES ('code', '编号', 1, 1), ('name', '名称', 1, 2), ('areaid', '地区编号', 1, 3),
                    ('contator', '联系人', 0, 4), ('phone', '电话', 0, 5), ('mobilephone', '手机', 0, 6),
                    ('fax', '传真', 0, 7), ('zip', '邮编', 0, 8), ('address', '地址', 0, 9),
                    ('email', '电子邮件', 0, 10), ('bank', '开户银行', 0, 11), ('bankid', '银行帐号', 0, 12),
                    ('taxid', '税号', 0, 13), ('legalrep', '法人代表', 0, 14), ('credit', '信用额度', 0, 15),
                    ('memo', '备注', 0, 16)) AS fields (f, c, m, s);

-- The staged columns that are dictionary fields of the table, in staging order, with the
-- target column's type.
CREATE OR REPLACE FUNCTION kv_import_columns(p_table text)
RETURNS TABLE (col text, display text, typ text, maxlen integer) LANGUAGE sql STABLE AS $$
    SELECT s.attname::text,
           (SELECT x.chinesename::text FROM dbo.sys_dicttable x
             WHERE lower(x.tablename) = lower(p_table) AND lower(x.fieldname) = s.attname),
           format_type(d.atttypid, d.atttypmod),
           CASE WHEN d.atttypid = 'varchar'::regtype AND d.atttypmod > 4 THEN d.atttypmod - 4 END
      FROM pg_attribute s
      JOIN pg_attribute d ON d.attrelid = to_regclass('dbo.' || lower(p_table)) AND d.attname = s.attname
                         AND d.attnum > 0 AND NOT d.attisdropped
     WHERE s.attrelid = to_regclass('pg_temp.temtable1') AND s.attnum > 0 AND NOT s.attisdropped
       AND EXISTS (SELECT 1 FROM dbo.sys_dicttable x
                    WHERE lower(x.tablename) = lower(p_table) AND lower(x.fieldname) = s.attname AND x.execlin = 1)
     ORDER BY s.attnum
$$;

CREATE OR REPLACE FUNCTION kv_import_table(p_table text) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF lower(trim(coalesce(p_table, ''))) NOT IN ('goods', 'vendor', 'client') THEN
        RAISE EXCEPTION '不能导入到表 %', p_table;
    END IF;
    RETURN lower(trim(p_table));
END $$;

-- Refuses (deletes from the staging) every row that cannot be added, one result row per
-- reason: blank or repeated code, code already in the table, blank name, unknown area or
-- goods type, a value that does not fit its column, a negative stock limit or price of goods,
-- a negative credit limit of a client or vendor.
CREATE OR REPLACE FUNCTION kv_import_check(p_table text)
RETURNS TABLE (kv_row integer, reason text, rowtext text) LANGUAGE plpgsql AS $$
DECLARE
    t      text := kv_import_table(p_table);
    cols   record;
    r      record;
    v      text;
    txt    text;
    cast_  text;
    seen   text[] := '{}';
    bad    boolean;
    names  text[];
BEGIN
    SELECT array_agg(c.col) INTO names FROM kv_import_columns(t) c;
    IF names IS NULL OR NOT 'code' = ANY (names) THEN
        RAISE EXCEPTION '没有匹配编号字段';
    END IF;
    FOR r IN SELECT s.kv_row AS n, to_jsonb(s) AS j FROM pg_temp.temtable1 s ORDER BY s.kv_row LOOP
        bad := false;
        SELECT string_agg(coalesce(r.j ->> c, ''), ',' ORDER BY o) INTO txt
          FROM unnest(names) WITH ORDINALITY AS u (c, o);
        kv_row := r.n;
        rowtext := txt;
        v := trim(coalesce(r.j ->> 'code', ''));
        IF v = '' THEN
            reason := '编号不能为空:'; bad := true; RETURN NEXT;
        ELSIF v = ANY (seen) THEN
            reason := '编号重复:'; bad := true; RETURN NEXT;
        ELSE
            seen := seen || v;
            EXECUTE format('SELECT EXISTS (SELECT 1 FROM dbo.%I WHERE code = $1)', t) INTO bad USING v;
            IF bad THEN
                reason := '编号已经存在:'; RETURN NEXT;
            END IF;
        END IF;
        IF 'name' = ANY (names) AND trim(coalesce(r.j ->> 'name', '')) = '' THEN
            reason := '名称不能为空:'; bad := true; RETURN NEXT;
        END IF;
        IF t IN ('vendor', 'client') AND 'areaid' = ANY (names)
           AND NOT EXISTS (SELECT 1 FROM dbo.area a WHERE a.lcode = trim(coalesce(r.j ->> 'areaid', ''))) THEN
            reason := '地区编号没有找到:'; bad := true; RETURN NEXT;
        END IF;
        IF t = 'goods' AND 'lcode' = ANY (names)
           AND NOT EXISTS (SELECT 1 FROM dbo.goodstypenew g WHERE g.lcode = trim(coalesce(r.j ->> 'lcode', ''))) THEN
            reason := '配件类别编号没有找到:'; bad := true; RETURN NEXT;
        END IF;
        FOR cols IN SELECT * FROM kv_import_columns(t) LOOP
            v := nullif(trim(coalesce(r.j ->> cols.col, '')), '');
            CONTINUE WHEN v IS NULL;
            BEGIN
                IF cols.maxlen IS NOT NULL AND char_length(v) > cols.maxlen THEN
                    RAISE EXCEPTION 'too long';
                END IF;
                EXECUTE format('SELECT CAST($1 AS %s)::text', cols.typ) INTO cast_ USING v;
                -- a number must be a finite one (NaN and infinities cast, but no column takes them)
                IF cast_ IN ('NaN', 'Infinity', '-Infinity') THEN
                    RAISE EXCEPTION 'not a number';
                END IF;
            EXCEPTION WHEN OTHERS THEN
                reason := '数据格式不正确(' || cols.display || '):'; bad := true; RETURN NEXT;
                EXIT;
            END;
            -- the goods' stock limits and sales prices and a party's credit limit are never negative
            IF ((t = 'goods' AND cols.col IN ('topqty', 'downqty', 'highprice', 'lowprice'))
                OR (t IN ('client', 'vendor') AND cols.col = 'credit')) AND cast_::numeric < 0 THEN
                reason := '数据不能为负数(' || cols.display || '):'; bad := true; RETURN NEXT;
                EXIT;
            END IF;
        END LOOP;
        IF bad THEN
            DELETE FROM pg_temp.temtable1 s WHERE s.kv_row = r.n;
        END IF;
    END LOOP;
END $$;

-- Adds the staged rows with keys from the key counter; only the administrator's session.
-- The import's hold on its table: no other session adds a code between the check and the
-- insert. The owner's (990_roles.sql): a workstation may not lock a table it writes beyond an
-- insert's lock, and this one is the administrator's import's alone, of its three tables.
-- Every write of the table queues behind it while it waits, and any session (signed in or
-- not) may hold the table's write lock in an open transaction: it waits 2 seconds at most (the
-- caller's lock time-out when shorter), then gives up naming who holds the table, and puts the
-- caller's lock time-out back.
CREATE OR REPLACE FUNCTION kv_import_lock(p_table text) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    t text := dbo.kv_import_table(p_table);
BEGIN
    IF NOT dbo.kv_admin_session() THEN
        RAISE EXCEPTION '只有系统管理员才能导入基础资料' USING ERRCODE = '42501';
    END IF;
    PERFORM dbo.kv_run_begin();
    BEGIN
        EXECUTE format('LOCK TABLE dbo.%I IN SHARE ROW EXCLUSIVE MODE', t);
    EXCEPTION WHEN lock_not_available THEN
        RAISE EXCEPTION '%', format('没有导入任何记录：%s正在修改%s，还没有结束，等待超时，请等其结束后再导入',
                                    coalesce(dbo.kv_table_holders(format('dbo.%I', t)::regclass), '其他用户'),
                                    CASE t WHEN 'goods' THEN '货品资料' WHEN 'vendor' THEN '供应商资料' ELSE '客户资料' END)
              USING ERRCODE = '55P03';
    END;
    PERFORM dbo.kv_run_end();
END $$;

CREATE OR REPLACE FUNCTION kv_import_rows(p_table text) RETURNS integer LANGUAGE plpgsql AS $$
DECLARE
    t     text := kv_import_table(p_table);
    list  text;
    vals  text;
    r     record;
    n     integer := 0;
    taken text;
BEGIN
    IF NOT kv_admin_session() THEN
        RAISE EXCEPTION '只有系统管理员才能导入基础资料';
    END IF;
    SELECT string_agg(format('%I', c.col), ', '), string_agg(format('CAST(nullif(trim(s.%I), %L) AS %s)', c.col, '', c.typ), ', ')
      INTO list, vals FROM kv_import_columns(t) c;
    IF list IS NULL THEN
        RETURN 0;
    END IF;
    -- no other session adds a code between the check and the insert; a code added since the
    -- check refuses the whole import, named
    PERFORM kv_import_lock(t);
    EXECUTE format('SELECT min(trim(s.code)) FROM dbo.%I d JOIN pg_temp.temtable1 s ON d.code = trim(s.code)', t) INTO taken;
    IF taken IS NOT NULL THEN
        RAISE EXCEPTION '编号“%”已经由其他工作站添加，没有导入任何记录，请重新导入', taken;
    END IF;
    FOR r IN SELECT s.kv_row AS k FROM pg_temp.temtable1 s ORDER BY s.kv_row LOOP
        EXECUTE format('INSERT INTO dbo.%I (%I, %s) SELECT $1, %s FROM pg_temp.temtable1 s WHERE s.kv_row = $2',
                       t, t || 'id', list, vals)
            USING (SELECT g.r_keyvalue FROM getkeyvalue(upper(t)) g), r.k;
        n := n + 1;
    END LOOP;
    RETURN n;
END $$;
