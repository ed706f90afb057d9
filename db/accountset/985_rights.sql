-- The operator's rights on the workstations' own writes: a write of a table that kv_rightmap
-- (060_rights_map.sql) names meets one generated set of triggers (kv_right_triggers below),
-- which ask kv_right_refusal as the owner functions' entry check does.

-- A write the session made itself, not one of the server's: those run with the owner's rights,
-- either in a server function (which checked its action at its entry) or in one of the owner's
-- triggers that carry a checked write on (SECURITY DEFINER, 630_openings.sql, 660_cashflow.sql).
-- Nothing else counts: how deep in triggers the write is, whose trigger or function set it
-- off (a session may hang its own trigger on a temporary table of its own) or when it fires.
CREATE OR REPLACE FUNCTION kv_right_own_write() RETURNS boolean LANGUAGE sql STABLE AS $$
    SELECT NOT dbo.kv_runs_as_owner()
$$;

-- The bill heads this transaction inserted, for the lines' check below. Inserted, not merely
-- written: a stored bill that a posting and its undoing rewrote within the transaction is no
-- new bill. Rows of the backend and its top-level transaction (a row of another session, or of
-- this session's earlier transaction, counts for nothing), written only by the owner's trigger
-- on the head tables: workstations read them but can neither add nor change one (protected).
CREATE UNLOGGED TABLE kv_newhead (
    pid    integer NOT NULL,
    xid    xid8 NOT NULL,
    tbl    text NOT NULL,
    billid text NOT NULL,
    PRIMARY KEY (pid, xid, tbl, billid)
);

CREATE OR REPLACE FUNCTION kv_right_newheads() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$
DECLARE
    x xid8;
BEGIN
    -- the owner's sessions have no rights to check (kv_right_refusal), so nothing reads their
    -- rows: none is written
    IF dbo.kv_owner_session() THEN
        RETURN NULL;
    END IF;
    x := pg_catalog.pg_current_xact_id();
    -- the backend's rows of earlier transactions go (an older transaction has a smaller id)
    DELETE FROM dbo.kv_newhead WHERE pid = pg_catalog.pg_backend_pid() AND xid < x;
    INSERT INTO dbo.kv_newhead (pid, xid, tbl, billid)
    SELECT pg_catalog.pg_backend_pid(), x, TG_TABLE_NAME, r.billid FROM kv_rows r
    ON CONFLICT DO NOTHING;
    RETURN NULL;
END $$;

-- A workstation's INSERT, UPDATE or DELETE of a mapped table: new, edit or delete. With an
-- argument (a column group), an update of those columns: edit by the rows of that group.
CREATE OR REPLACE FUNCTION kv_right_write() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    why text;
BEGIN
    IF NOT dbo.kv_right_own_write() THEN
        RETURN NULL;
    END IF;
    IF TG_NARGS > 0 THEN
        why := dbo.kv_right_refusal('edit', TG_TABLE_NAME, TG_ARGV[0]::text[]);
    ELSE
        why := dbo.kv_right_refusal(CASE TG_OP WHEN 'INSERT' THEN 'new' WHEN 'UPDATE' THEN 'edit' ELSE 'delete' END,
                                    TG_TABLE_NAME);
    END IF;
    IF why IS NOT NULL THEN
        RAISE EXCEPTION '%', why USING ERRCODE = '42501';
    END IF;
    RETURN NULL;
END $$;

-- The lines (and fee lines) of a bill go with its head (the argument): changing them is an
-- edit of the bill, or a new bill's when every head they belong to (before and after the
-- change) was inserted by this transaction (kv_newhead); removing them, an edit or the delete
-- of the bill they go with. Every line has its head when it is written (the line guard,
-- 300_billbase.sql), so a bill id this transaction inserted no head for is another's bill.
CREATE OR REPLACE FUNCTION kv_right_lines() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    head  text := TG_ARGV[0];
    why   text;
    other boolean;
BEGIN
    IF NOT dbo.kv_right_own_write() THEN
        RETURN NULL;
    END IF;
    why := dbo.kv_right_refusal('edit', head);
    IF why IS NULL THEN
        RETURN NULL;
    END IF;
    IF TG_OP = 'DELETE' THEN
        IF dbo.kv_right_refusal('delete', head) IS NULL THEN
            RETURN NULL;
        END IF;
    ELSIF dbo.kv_right_refusal('new', head) IS NULL THEN
        EXECUTE format('SELECT EXISTS (SELECT 1 FROM (SELECT billid FROM kv_rows%s) r
                                        WHERE NOT EXISTS (SELECT 1 FROM dbo.kv_newhead n
                                                           WHERE n.pid = pg_catalog.pg_backend_pid() AND n.tbl = $1
                                                             AND n.billid = r.billid
                                                             AND n.xid = pg_catalog.pg_current_xact_id()))',
                       CASE TG_OP WHEN 'UPDATE' THEN ' UNION SELECT billid FROM kv_old' ELSE '' END)
           INTO other USING head;
        IF NOT other THEN
            RETURN NULL;
        END IF;
    END IF;
    RAISE EXCEPTION '%', why USING ERRCODE = '42501';
END $$;

-- A mark that is an action of its own (a voucher's audit mark, a statement's enabling): set
-- it is the first action of the arguments, cleared the second; its companion columns (the
-- auditor, the enabler) go with it.
CREATE OR REPLACE FUNCTION kv_right_flag() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    why text;
BEGIN
    IF NOT dbo.kv_right_own_write() THEN
        RETURN new;
    END IF;
    why := dbo.kv_right_refusal(CASE WHEN (to_jsonb(new) ->> TG_ARGV[0]) = '1' THEN TG_ARGV[1] ELSE TG_ARGV[2] END,
                                TG_TABLE_NAME);
    IF why IS NOT NULL THEN
        RAISE EXCEPTION '%', why USING ERRCODE = '42501';
    END IF;
    RETURN new;
END $$;

-- The marks: table, column, its companions, the actions of setting and clearing it.
CREATE OR REPLACE FUNCTION kv_right_marks()
RETURNS TABLE (tbl text, flag text, companions text[], on_action text, off_action text) LANGUAGE sql STABLE AS $$
    SELECT 'cw_pingzhengm', 'flagcheck', ARRAY['billcheck'], 'audit', 'unaudit'
    UNION ALL
    SELECT t, 'flagpost', ARRAY['postman'], 'post', 'unpost'
      FROM dbo.kv_statement_kind k, LATERAL unnest(ARRAY[k.tmplmaster, k.stmtmaster]) t
$$;

-- The lines tables of a head table: the bill kinds' lines and fee lines, the statements'.
CREATE OR REPLACE FUNCTION kv_right_lines_of(p_head text) RETURNS SETOF text LANGUAGE sql STABLE AS $$
    SELECT t FROM dbo.billkind k, LATERAL unnest(ARRAY[k.linestable, k.feestable]) t
     WHERE k.mastertable = p_head AND t IS NOT NULL
    UNION
    SELECT CASE p_head WHEN k.tmplmaster THEN k.tmpllines ELSE k.stmtlines END
      FROM dbo.kv_statement_kind k WHERE p_head IN (k.tmplmaster, k.stmtmaster)
$$;

-- (Re)makes the triggers of every table the map names: one statement trigger for new, edit
-- and delete, one per column group of its rows, one row trigger per mark (the statement
-- trigger then leaves the mark's columns to it) and, on its lines tables, the line triggers
-- (with the record of the heads inserted).
-- Run again after an upgrade changes a mapped table or the map.
CREATE OR REPLACE FUNCTION kv_right_triggers() RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    r     record;
    t     text;
    g     text[];
    f     record;
    marks text[];
    cols  text;
    n     integer;
    l     text;
BEGIN
    FOR r IN SELECT t2.tgname, t2.tgrelid::regclass AS rel FROM pg_catalog.pg_trigger t2
              WHERE starts_with(t2.tgname, 'kv_right_') AND NOT t2.tgisinternal LOOP
        EXECUTE format('DROP TRIGGER %I ON %s', r.tgname, r.rel);
    END LOOP;
    FOR t IN SELECT DISTINCT m.target FROM dbo.kv_rightmap m
              WHERE to_regclass('dbo.' || quote_ident(m.target)) IS NOT NULL ORDER BY 1 LOOP
        SELECT coalesce(array_agg(c), '{}') INTO marks
          FROM dbo.kv_right_marks() x, LATERAL unnest(x.flag || x.companions) c WHERE x.tbl = t;
        cols := '';
        IF cardinality(marks) > 0 THEN
            SELECT ' OF ' || string_agg(quote_ident(a.attname), ', ' ORDER BY a.attnum) INTO cols
              FROM pg_catalog.pg_attribute a
             WHERE a.attrelid = ('dbo.' || quote_ident(t))::regclass AND a.attnum > 0 AND NOT a.attisdropped
               AND a.attname <> ALL (marks);
        END IF;
        EXECUTE format('CREATE TRIGGER kv_right_write BEFORE INSERT OR UPDATE%s OR DELETE ON dbo.%I
                        FOR EACH STATEMENT EXECUTE FUNCTION dbo.kv_right_write()', cols, t);
        n := 0;
        FOR g IN SELECT DISTINCT m.cols FROM dbo.kv_rightmap m WHERE m.target = t AND m.cols IS NOT NULL LOOP
            n := n + 1;
            EXECUTE format('CREATE TRIGGER %I BEFORE UPDATE OF %s ON dbo.%I
                            FOR EACH STATEMENT EXECUTE FUNCTION dbo.kv_right_write(%L)',
                           'kv_right_cols' || n, (SELECT string_agg(quote_ident(c), ', ') FROM unnest(g) c), t, g::text);
        END LOOP;
        FOR f IN SELECT * FROM dbo.kv_right_marks() x WHERE x.tbl = t LOOP
            EXECUTE format('CREATE TRIGGER %I BEFORE UPDATE OF %s ON dbo.%I FOR EACH ROW
                            WHEN (%s) EXECUTE FUNCTION dbo.kv_right_flag(%L, %L, %L)',
                           'kv_right_' || f.flag, (SELECT string_agg(quote_ident(c), ', ') FROM unnest(f.flag || f.companions) c), t,
                           (SELECT string_agg(format('old.%1$I IS DISTINCT FROM new.%1$I', c), ' OR ')
                              FROM unnest(f.flag || f.companions) c),
                           f.flag, f.on_action, f.off_action);
            EXECUTE format('CREATE TRIGGER %I BEFORE INSERT ON dbo.%I FOR EACH ROW
                            WHEN (new.%I = 1) EXECUTE FUNCTION dbo.kv_right_flag(%L, %L, %L)',
                           'kv_right_new_' || f.flag, t, f.flag, f.flag, f.on_action, f.off_action);
        END LOOP;
        IF EXISTS (SELECT 1 FROM dbo.kv_right_lines_of(t)) THEN
            EXECUTE format('CREATE TRIGGER kv_right_newheads AFTER INSERT ON dbo.%I REFERENCING NEW TABLE AS kv_rows
                            FOR EACH STATEMENT EXECUTE FUNCTION dbo.kv_right_newheads()', t);
        END IF;
        FOR l IN SELECT * FROM dbo.kv_right_lines_of(t) LOOP
            EXECUTE format('CREATE TRIGGER kv_right_ins AFTER INSERT ON dbo.%I REFERENCING NEW TABLE AS kv_rows
                            FOR EACH STATEMENT EXECUTE FUNCTION dbo.kv_right_lines(%L)', l, t);
            EXECUTE format('CREATE TRIGGER kv_right_upd AFTER UPDATE ON dbo.%I REFERENCING NEW TABLE AS kv_rows
                            OLD TABLE AS kv_old FOR EACH STATEMENT EXECUTE FUNCTION dbo.kv_right_lines(%L)', l, t);
            EXECUTE format('CREATE TRIGGER kv_right_del AFTER DELETE ON dbo.%I REFERENCING OLD TABLE AS kv_rows
                            FOR EACH STATEMENT EXECUTE FUNCTION dbo.kv_right_lines(%L)', l, t);
        END LOOP;
    END LOOP;
END $$;

SELECT kv_right_triggers();
