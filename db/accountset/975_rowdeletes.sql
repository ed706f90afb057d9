-- A workstation removes rows through delete_rows, never with DELETE of its own. PostgreSQL lets
-- a role that may delete from (or update) a whole table lock that table in any mode: a session
-- nobody signed in on could hold the goods table, or a bill kind's heads, and every save and
-- posting naming them would wait. So a workstation holds on the tables its windows write only
-- INSERT and UPDATE column by column (990_roles.sql), neither of which lets it lock more than
-- an insert does.
--
-- The tables are the server's own list, made by kv_row_delete_grants from the tables a
-- workstation writes (and a table made after it, which the session may still delete from
-- itself until the grants are made again: the function gives it nothing it has not); key
-- columns must be the table's own, their values are bound with the column's type.
-- The delete runs with the owner's rights, so the rights triggers (985_rights.sql), which leave
-- the owner's writes to the function that made them, are asked here: the table's delete right,
-- and for a bill's lines the edit or delete right of its head. Every other guard holds as for a
-- workstation's own statement.
CREATE TABLE IF NOT EXISTS kv_rowdelete (
    relname text PRIMARY KEY
);

-- The head table of a lines table (a bill kind's lines or fee lines, a statement's lines).
CREATE OR REPLACE FUNCTION kv_head_of_lines(p_lines text) RETURNS text LANGUAGE sql STABLE AS $$
    SELECT k.mastertable FROM dbo.billkind k WHERE p_lines IN (k.linestable, k.feestable)
    UNION
    SELECT CASE p_lines WHEN k.tmpllines THEN k.tmplmaster ELSE k.stmtmaster END
      FROM dbo.kv_statement_kind k WHERE p_lines IN (k.tmpllines, k.stmtlines)
    LIMIT 1
$$;

-- What a table's rows are called in a message: a foreign key's refusal, which PostgreSQL words
-- in English, is told with it.
CREATE OR REPLACE FUNCTION kv_table_noun(p_table text) RETURNS text LANGUAGE plpgsql STABLE AS $$
BEGIN
    RETURN coalesce(CASE p_table WHEN 'iteminfo' THEN '科目' WHEN 'cw_cash' THEN '现金流量项目'
                                 WHEN 'cw_cashitem' THEN '凭证的现金流量分配' WHEN 'credtype' THEN '凭证字'
                                 WHEN 'bmqc' THEN '部门核算期初数据' WHEN 'xmqc' THEN '项目核算期初数据'
                                 WHEN 'cw_initbala' THEN '科目期初数据' END,
                    (SELECT t.noun FROM dbo.kv_reference_targets t WHERE t.tablename = p_table LIMIT 1),
                    (SELECT k.name FROM dbo.billkind k WHERE p_table IN (k.mastertable, k.linestable, k.feestable) LIMIT 1),
                    '其他数据');
END $$;

CREATE OR REPLACE FUNCTION delete_rows(p_table text, p_columns text[], p_values text[]) RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    rel   oid;
    tbl   text;
    head  text;
    typ   text;
    conds text[] := '{}';
    why   text;
    n     integer;
    fk    text;
    other text;
BEGIN
    PERFORM dbo.kv_require_login();
    SELECT c.oid, c.relname INTO rel, tbl
      FROM pg_catalog.pg_class c
     WHERE c.relnamespace = 'dbo'::regnamespace AND c.relkind IN ('r', 'p') AND c.relname = p_table
       AND (EXISTS (SELECT 1 FROM dbo.kv_rowdelete d WHERE d.relname = c.relname)
            OR pg_catalog.has_table_privilege(session_user, c.oid, 'DELETE'));
    IF rel IS NULL THEN
        RAISE EXCEPTION '不能从“%”删除数据', p_table USING ERRCODE = '42501';
    END IF;
    IF coalesce(cardinality(p_columns), 0) = 0 OR cardinality(p_columns) IS DISTINCT FROM cardinality(p_values) THEN
        RAISE EXCEPTION '删除“%”的数据需要每个条件列及其值', tbl USING ERRCODE = '22023';
    END IF;
    FOR i IN 1 .. cardinality(p_columns) LOOP
        -- the type by its own name, without a length: a cast to varchar(8) (or to "character",
        -- which is char(1)) would cut a longer value down to another row's key
        SELECT format('%I.%I', tn.nspname, t.typname) INTO typ
          FROM pg_catalog.pg_attribute a
          JOIN pg_catalog.pg_type t ON t.oid = a.atttypid
          JOIN pg_catalog.pg_namespace tn ON tn.oid = t.typnamespace
         WHERE a.attrelid = rel AND a.attname = p_columns[i] AND a.attnum > 0 AND NOT a.attisdropped;
        IF typ IS NULL THEN
            RAISE EXCEPTION '“%”没有列“%”', tbl, p_columns[i] USING ERRCODE = '42703';
        END IF;
        conds := conds || format('%I = ($1)[%s]::%s', p_columns[i], i, typ);
    END LOOP;
    -- the rights a workstation's own DELETE meets
    IF EXISTS (SELECT 1 FROM dbo.kv_rightmap m WHERE m.target = tbl) THEN
        PERFORM dbo.kv_require_right('delete', tbl);
    END IF;
    head := dbo.kv_head_of_lines(tbl);
    IF head IS NOT NULL THEN
        why := dbo.kv_right_refusal('edit', head);
        IF why IS NOT NULL AND dbo.kv_right_refusal('delete', head) IS NOT NULL THEN
            RAISE EXCEPTION '%', why USING ERRCODE = '42501';
        END IF;
    END IF;
    BEGIN
        EXECUTE format('DELETE FROM dbo.%I WHERE %s', tbl, array_to_string(conds, ' AND ')) USING p_values;
        GET DIAGNOSTICS n = ROW_COUNT;
    EXCEPTION WHEN foreign_key_violation THEN
        -- a foreign key's own refusal names its constraint; the guards' refusals (the same
        -- SQLSTATE, in words a user reads) go on as they are
        GET STACKED DIAGNOSTICS fk = CONSTRAINT_NAME, other = TABLE_NAME;
        IF coalesce(fk, '') = '' THEN
            RAISE;
        END IF;
        RAISE EXCEPTION '%', format('%s“%s”仍被%s使用，不能删除', dbo.kv_table_noun(tbl), array_to_string(p_values, ' ', ''),
                                    dbo.kv_table_noun(other))
              USING ERRCODE = '23503', TABLE = tbl;
    END;
    RETURN n;
END $$;

-- Every table a workstation may delete from or update as a whole: listed for delete_rows, its
-- UPDATE made column by column, DELETE and TRUNCATE taken away, and its rows kept from the row
-- locks of a session nobody signed in on. The owner's (990_roles.sql at
-- the end, and again after an upgrade adds a table or a column).
CREATE OR REPLACE FUNCTION kv_row_delete_grants() RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    t record;
BEGIN
    FOR t IN SELECT c.oid, c.relname FROM pg_catalog.pg_class c
              WHERE c.relnamespace = 'dbo'::regnamespace AND c.relkind IN ('r', 'p')
                AND (pg_catalog.has_table_privilege('kv_workstation', c.oid, 'DELETE')
                     OR pg_catalog.has_table_privilege('kv_workstation', c.oid, 'UPDATE')) LOOP
        IF pg_catalog.has_table_privilege('kv_workstation', t.oid, 'DELETE') THEN
            INSERT INTO dbo.kv_rowdelete (relname) VALUES (t.relname) ON CONFLICT DO NOTHING;
        END IF;
        EXECUTE format('REVOKE UPDATE, DELETE, TRUNCATE ON dbo.%I FROM kv_workstation', t.relname);
        EXECUTE format('GRANT UPDATE (%s) ON dbo.%I TO kv_workstation',
                       (SELECT string_agg(quote_ident(a.attname), ', ' ORDER BY a.attnum) FROM pg_catalog.pg_attribute a
                         WHERE a.attrelid = t.oid AND a.attnum > 0 AND NOT a.attisdropped), t.relname);
        -- a column's update lets a role lock the rows: only a signed-in session may (990_roles.sql)
        IF NOT (SELECT c.relrowsecurity FROM pg_catalog.pg_class c WHERE c.oid = t.oid) THEN
            EXECUTE format('ALTER TABLE dbo.%I ENABLE ROW LEVEL SECURITY', t.relname);
            EXECUTE format('CREATE POLICY kv_read ON dbo.%I FOR SELECT USING (true)', t.relname);
            EXECUTE format('CREATE POLICY kv_add ON dbo.%I FOR INSERT WITH CHECK (true)', t.relname);
            EXECUTE format('CREATE POLICY kv_change ON dbo.%I FOR UPDATE USING ((SELECT dbo.kv_session_user() IS NOT NULL)) '
                           'WITH CHECK (true)', t.relname);
        END IF;
    END LOOP;
    -- a table gone, or one the workstation no longer writes (made protected since)
    DELETE FROM dbo.kv_rowdelete d
     WHERE NOT EXISTS (SELECT 1 FROM pg_catalog.pg_class c
                        WHERE c.relnamespace = 'dbo'::regnamespace AND c.relname = d.relname
                          AND pg_catalog.has_table_privilege('kv_workstation', c.oid, 'INSERT'));
END $$;
