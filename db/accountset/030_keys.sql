-- Keys and bill numbers. A table's keys come from a sequence of its own, so workstations
-- drawing at once never wait for each other and never get the same value; a key drawn in a
-- transaction that rolls back is not given again. Bill numbers come from sequences too (see
-- get_bill_no). A number wider than its nominal width is kept whole, never cut.

-- The sequence behind each key counter, listed with its name.
CREATE TABLE kv_keyseq (
    tablename varchar(60) PRIMARY KEY,
    seq       regclass   -- kv_key_ and the md5 of the name
);

-- Each counter with the last value it gave. Writing a row sets the counter: an insert raises it
-- to at least the value written (a counter copied from another account set or set by a script),
-- an update sets it to the value, a delete starts it again (the next draw gives 1).
CREATE VIEW keyvalue AS
    SELECT k.tablename, coalesce(pg_sequence_last_value(k.seq), 0)::bigint AS lastvalue FROM dbo.kv_keyseq k;

-- The bill-number counters of older sets, read no more (their numbers are skipped as stored ones).
CREATE TABLE billno_counter (
    tablename varchar(60) NOT NULL,
    stem      varchar(40) NOT NULL,
    lastno    bigint NOT NULL,
    PRIMARY KEY (tablename, stem)
);

-- Left-pads with zeros to at least the width; never truncates. (PL/pgSQL: a SQL function
-- whose argument is a draw cannot be inlined and would be set up again at every call.)
CREATE OR REPLACE FUNCTION kv_pad(n bigint, width integer) RETURNS text
    LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    RETURN lpad(n::text, greatest(width, length(n::text)), '0');
END $$;

-- The names keys are drawn for: a table of the account set (its key), '00:' and a table
-- (two-character keys), 'CODE:', a table and a goods type that exists (goods codes).
CREATE OR REPLACE FUNCTION kv_key_name_known(p_name text) RETURNS boolean LANGUAGE plpgsql STABLE AS $$
DECLARE
    m text[] := regexp_match(p_name, '^(?:00:|CODE:)?([A-Za-z0-9_]{1,60})(?::(.*))?$');
BEGIN
    RETURN m IS NOT NULL
       AND EXISTS (SELECT 1 FROM pg_catalog.pg_class c
                    WHERE c.relnamespace = 'dbo'::regnamespace AND c.relkind IN ('r', 'p') AND c.relname = lower(m[1]))
       AND CASE WHEN p_name LIKE 'CODE:%' THEN m[2] IS NOT NULL AND EXISTS (SELECT 1 FROM dbo.goodstypenew g WHERE g.lcode = m[2])
                ELSE m[2] IS NULL END;
END $$;

-- Makes a counter's sequence unless it exists, the set owner's and only readable for
-- workstations. Counters are made by the owner before anyone draws from them: at the set's
-- creation, by the owner's triggers of the writes that call for new ones (a bill kind, a goods
-- type, the open stock period), by an upgrade; a draw never makes one (it would be DDL in the
-- drawer's transaction, which every other first draw of the counter waits for).
CREATE OR REPLACE FUNCTION kv_counter_make(p_name text) RETURNS regclass LANGUAGE plpgsql AS $$
DECLARE
    s regclass := to_regclass('dbo.' || quote_ident(p_name));
BEGIN
    IF s IS NULL THEN
        BEGIN
            EXECUTE format('CREATE SEQUENCE dbo.%I MINVALUE 0 START 1', p_name);
        EXCEPTION WHEN unique_violation OR duplicate_table THEN
            -- another owner's transaction made it meanwhile (and has committed)
            RETURN ('dbo.' || quote_ident(p_name))::regclass;
        END;
        s := ('dbo.' || quote_ident(p_name))::regclass;
        -- a script run by the superuser makes it too: it belongs to the set's owner all the same
        EXECUTE format('ALTER SEQUENCE %s OWNER TO %I', s,
                       (SELECT pg_get_userbyid(relowner) FROM pg_class WHERE oid = 'dbo.kv_keyseq'::regclass));
        -- read only: a workstation draws through the functions, which check its login
        IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kv_workstation') THEN
            EXECUTE format('REVOKE USAGE, UPDATE ON SEQUENCE %s FROM kv_workstation', s);
            EXECUTE format('GRANT SELECT ON SEQUENCE %s TO kv_workstation', s);
        END IF;
    END IF;
    RETURN s;
END $$;

-- The sequence of a key counter, made and listed unless it is.
CREATE OR REPLACE FUNCTION kv_key_seq(p_name text) RETURNS regclass LANGUAGE plpgsql AS $$
DECLARE
    s regclass := dbo.kv_counter_make('kv_key_' || md5(p_name));
BEGIN
    INSERT INTO dbo.kv_keyseq (tablename, seq) VALUES (p_name, s) ON CONFLICT DO NOTHING;
    RETURN s;
END $$;

-- Every table's key counters ('X' and '00:X'), and the code counter of every goods type: at
-- the set's creation, and again by an upgrade that adds a table.
CREATE OR REPLACE FUNCTION kv_key_counters() RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    t text;
BEGIN
    FOR t IN SELECT upper(c.relname) FROM pg_catalog.pg_class c
              WHERE c.relnamespace = 'dbo'::regnamespace AND c.relkind IN ('r', 'p') LOOP
        PERFORM dbo.kv_key_seq(t);
        PERFORM dbo.kv_key_seq('00:' || t);
    END LOOP;
    FOR t IN SELECT trim(g.lcode) FROM dbo.goodstypenew g LOOP
        PERFORM dbo.kv_key_seq('CODE:GOODS:' || t);
    END LOOP;
END $$;

-- A key or number told to a workstation is never told again, crash or not. A sequence logs
-- a draw 32 values ahead, and a draw that does not log writes nothing; a commit that wrote no
-- log of its own (with a transaction id or not) does not wait for the log to be written out,
-- and neither does a rollback or an asynchronous commit. So a draw that finds log not yet
-- written out (the sequence's record among it, perhaps) writes a record of its own, and its
-- session commits synchronously: the draw's commit writes the log out up to it before the
-- caller hears the value. The record is a transactional message in the log (it gives the
-- transaction its id too), which touches no page that every draw would queue on, as a shared
-- sequence or row would. (A session that turned synchronous_commit off gets it back on; the
-- set_config is the session's, since a transaction-local one would end with the calling
-- function's own settings.)
CREATE OR REPLACE FUNCTION kv_draw_durable() RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    IF pg_catalog.current_setting('synchronous_commit') = 'off' THEN
        PERFORM pg_catalog.set_config('synchronous_commit', 'on', false);
    END IF;
    IF pg_catalog.pg_current_wal_flush_lsn() < pg_catalog.pg_current_wal_insert_lsn() THEN
        PERFORM pg_catalog.pg_logical_emit_message(true, 'kv_draw', '');
    END IF;
END $$;

-- Every key drawn passes here, and none without a login. The counter exists or the draw is
-- refused: a workstation's draw makes nothing, so it waits for nobody (the owner's scripts
-- may name a counter of their own). (PL/pgSQL keeps its plans; a workstation draws a key for
-- every bill line.)
CREATE OR REPLACE FUNCTION kv_next(p_name text) RETURNS bigint LANGUAGE plpgsql AS $$
DECLARE
    s regclass := to_regclass('dbo.kv_key_' || md5(p_name));
    n bigint;
BEGIN
    PERFORM dbo.kv_require_login();
    IF s IS NULL THEN
        IF dbo.kv_owner_session() THEN
            s := dbo.kv_key_seq(p_name);
        ELSIF dbo.kv_key_name_known(p_name) THEN
            RAISE EXCEPTION '%', format('“%s”还没有关键字计数器（请升级帐套），不能取得关键字', left(p_name, 60))
                  USING ERRCODE = '55000';
        ELSE
            RAISE EXCEPTION '%', format('“%s”不是本帐套的数据表，不能取得关键字', left(p_name, 60)) USING ERRCODE = '42P01';
        END IF;
    END IF;
    n := nextval(s);
    -- after the draw: the record that covers it may be another session's, inserted just before
    PERFORM dbo.kv_draw_durable();
    RETURN n;
END $$;

-- What writing a row of keyvalue does to the counters. A counter is never dropped: a delete
-- starts it again and takes it off the list.
CREATE OR REPLACE FUNCTION kv_keyvalue_write() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    s regclass;
BEGIN
    IF TG_OP = 'DELETE' THEN
        s := to_regclass('dbo.kv_key_' || md5(OLD.tablename));
        IF s IS NOT NULL THEN
            PERFORM setval(s, 0);
        END IF;
        DELETE FROM dbo.kv_keyseq WHERE tablename = OLD.tablename;
        RETURN OLD;
    END IF;
    IF TG_OP = 'UPDATE' AND NEW.tablename IS DISTINCT FROM OLD.tablename THEN
        RAISE EXCEPTION 'a key counter keeps its name';
    END IF;
    s := dbo.kv_key_seq(NEW.tablename);
    IF TG_OP = 'UPDATE' THEN
        PERFORM setval(s, NEW.lastvalue);
    ELSIF NEW.lastvalue > coalesce(pg_sequence_last_value(s), 0) THEN
        -- (a script's or a copy's raise; the draws of a set in use only ever move it on)
        PERFORM setval(s, NEW.lastvalue);
    END IF;
    RETURN NEW;
END $$;

CREATE TRIGGER keyvalue_write INSTEAD OF INSERT OR UPDATE OR DELETE ON keyvalue
    FOR EACH ROW EXECUTE FUNCTION kv_keyvalue_write();

-- Eight-character key of a table's next row. (PL/pgSQL: as an entry point with its own
-- search_path a SQL function would be parsed and planned at every draw.)
CREATE OR REPLACE FUNCTION getkeyvalue(p_tablename text)
RETURNS TABLE (r_keyvalue varchar) LANGUAGE plpgsql AS $$
BEGIN
    r_keyvalue := kv_pad(kv_next(upper(trim(coalesce(p_tablename, '')))), 8);
    RETURN NEXT;
END $$;

-- Two-character code of the small code tables.
CREATE OR REPLACE FUNCTION getkeyvalue00(p_tablename text)
RETURNS TABLE (r_keyvalue varchar) LANGUAGE plpgsql AS $$
BEGIN
    r_keyvalue := kv_pad(kv_next('00:' || upper(trim(coalesce(p_tablename, '')))), 2);
    RETURN NEXT;
END $$;

-- Goods: the code is the goods type's code followed by a four-digit serial within the
-- type; the key is the table's next eight-character key. An empty type gives two empty
-- texts, and the client then falls back to the plain key.
CREATE OR REPLACE FUNCTION getkeycodekeyvalue(p_tablename text, p_lcode text)
RETURNS TABLE (r_keycode varchar, r_keyvalue varchar) LANGUAGE plpgsql AS $$
DECLARE
    t text := upper(trim(coalesce(p_tablename, '')));
    l text := trim(coalesce(p_lcode, ''));
BEGIN
    IF l = '' THEN
        r_keycode := '';
        r_keyvalue := '';
    ELSE
        r_keycode := l || kv_pad(kv_next('CODE:' || t || ':' || l), 4);
        r_keyvalue := kv_pad(kv_next(t), 8);
    END IF;
    RETURN NEXT;
END $$;

-- Next bill number of a bill table: prefix-YYYY-MM-NNNN when the option BILLNOFLAG is
-- "1", otherwise prefix-YYYY-MM-DD-NNNN. The prefix is the table's own (its bill kind's; the
-- statements and their templates: PL); the caller's must be it. Bill kinds may share a prefix
-- (销售收款 and 收款单 both draw SK): they share its counters.
--
-- Each prefix has a counter of its own for each month (kv_billno_ and the md5 of the prefix and
-- the month), a sequence the owner makes before anyone draws from it (kv_billno_counters); the
-- day layout draws its serial from the month's counter too, so a number is unique within its
-- stem and never comes twice, but a day's serials need not start at 1. A draw is one nextval:
-- it holds nothing anyone waits for (a sequence's lock keeps out only the owner's changes of
-- it) and a rollback does not take the number back; a number is told once, crash or not
-- (kv_draw_durable). No counter is ever set from numbers stored in the tables: a stored number
-- the counter reaches is skipped, no more. A month without a counter is refused.

-- The tables that carry bill numbers: the bill kinds and the statements with their templates.
-- Anything else is refused in words a user reads, before it reaches dynamic SQL.
CREATE OR REPLACE FUNCTION kv_numbered_table(p_table text) RETURNS text LANGUAGE plpgsql STABLE AS $$
DECLARE
    t text := lower(trim(coalesce(p_table, '')));
BEGIN
    IF EXISTS (SELECT 1 FROM dbo.billkind k WHERE k.mastertable = t)
       OR EXISTS (SELECT 1 FROM dbo.kv_statement_kind s WHERE t IN (s.tmplmaster, s.stmtmaster)) THEN
        RETURN t;
    END IF;
    RAISE EXCEPTION '%', format('“%s”不是单据表，没有单据号', left(coalesce(p_table, ''), 40)) USING ERRCODE = '42P01';
END $$;

-- The prefix of a numbered table's bill numbers.
CREATE OR REPLACE FUNCTION kv_bill_prefix(p_table text) RETURNS text LANGUAGE plpgsql STABLE AS $$
BEGIN
    RETURN coalesce((SELECT k.prefix::text FROM dbo.billkind k WHERE k.mastertable = p_table),
                    -- the statements and their templates, as their windows number them
                    (SELECT 'PL' FROM dbo.kv_statement_kind s WHERE p_table IN (s.tmplmaster, s.stmtmaster) LIMIT 1));
END $$;

-- The counter of a prefix's numbers of the month of a day.
CREATE OR REPLACE FUNCTION kv_billno_counter(p_prefix text, p_day date) RETURNS text LANGUAGE sql STABLE AS $$
    SELECT 'kv_billno_' || md5(p_prefix || '|' || to_char(p_day, 'YYYYMM'))
$$;

-- The prefixes that number bills: every bill kind's, and the statements' PL.
CREATE OR REPLACE FUNCTION kv_billno_prefixes() RETURNS SETOF text LANGUAGE plpgsql STABLE AS $$
BEGIN
    RETURN QUERY SELECT DISTINCT k.prefix::text FROM dbo.billkind k WHERE trim(coalesce(k.prefix, '')) <> ''
                 UNION SELECT 'PL';
END $$;

-- The months whose bills are numbered (their first days): from the first stock period (the
-- open one while the set is not started) through twelve months after the later of the open
-- period and the calendar month (the windows number a bill by the day it is made), at most
-- five years of them.
CREATE OR REPLACE FUNCTION kv_billno_months(OUT lo date, OUT hi date) LANGUAGE plpgsql STABLE AS $$
DECLARE
    o   text := (SELECT a.optionvalue FROM dbo.accoptions a WHERE a.optionname = 'YYYYMM');
    f   text := (SELECT a.optionvalue FROM dbo.accoptions a WHERE a.optionname = 'STARTYYYYMM');
    cal date := date_trunc('month', current_date)::date;
    op  date;
    fst date;
BEGIN
    IF o ~ '^[1-9][0-9]{3}(0[1-9]|1[0-2])$' THEN
        op := to_date(o, 'YYYYMM');
    END IF;
    IF f ~ '^[1-9][0-9]{3}(0[1-9]|1[0-2])$' THEN
        fst := to_date(f, 'YYYYMM');
    END IF;
    hi := (greatest(coalesce(op, cal), cal) + interval '12 months')::date;
    lo := greatest(coalesce(fst, op, cal), (hi - interval '60 months')::date);
END $$;

-- Makes the bill-number counters of the prefix (all when NULL) for the months from p_from
-- through p_to (the numbered months when NULL) that have none. The owner's: the set's
-- creation, the triggers of a new bill kind and of a move of the stock period, an upgrade, a
-- script numbering months further back. Answers how many it made.
CREATE OR REPLACE FUNCTION kv_billno_counters(p_prefix text DEFAULT NULL, p_from date DEFAULT NULL, p_to date DEFAULT NULL)
RETURNS integer LANGUAGE plpgsql AS $$
DECLARE
    w    record;
    m    date;
    last date;
    pfx  text;
    made integer := 0;
BEGIN
    SELECT * INTO w FROM dbo.kv_billno_months();
    m := date_trunc('month', coalesce(p_from, w.lo))::date;
    last := coalesce(p_to, w.hi);
    WHILE m <= last LOOP
        FOR pfx IN SELECT x FROM dbo.kv_billno_prefixes() x WHERE p_prefix IS NULL OR x = p_prefix LOOP
            IF to_regclass('dbo.' || dbo.kv_billno_counter(pfx, m)) IS NULL THEN
                PERFORM dbo.kv_counter_make(dbo.kv_billno_counter(pfx, m));
                made := made + 1;
            END IF;
        END LOOP;
        m := (m + interval '1 month')::date;
    END LOOP;
    RETURN made;
END $$;

-- Every counter from the start again (the bills are gone: their numbers start over).
CREATE OR REPLACE FUNCTION kv_billno_forget() RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    s regclass;
BEGIN
    FOR s IN SELECT c.oid FROM pg_catalog.pg_class c
              WHERE c.relnamespace = 'dbo'::regnamespace AND c.relkind = 'S' AND c.relname ~ '^kv_billno_[0-9a-f]{32}$' LOOP
        PERFORM pg_catalog.setval(s, 0);
    END LOOP;
END $$;

CREATE OR REPLACE FUNCTION get_bill_no(p_table text, p_sysdate text, p_inoutflag text)
RETURNS TABLE (bill_no_selfd varchar) LANGUAGE plpgsql AS $$
DECLARE
    t      text := kv_numbered_table(p_table);
    d      date := coalesce(kv_arg_date(p_sysdate, '业务日期'), current_date);
    pfx    text := kv_bill_prefix(t);
    flag   text;
    v_stem text;
    s      regclass;
    tabs   text[];
    tb     text;
    nr     text;
    taken  boolean;
BEGIN
    IF length(trim(coalesce(p_inoutflag, ''))) > 10 THEN
        RAISE EXCEPTION '%', format('单据号前缀“%s…”太长（最多10个字符）', left(trim(p_inoutflag), 10)) USING ERRCODE = '22001';
    END IF;
    -- numbers are drawn for new bills, under the right to add them
    PERFORM dbo.kv_require_login();
    PERFORM dbo.kv_require_right('new', t);
    IF trim(coalesce(p_inoutflag, '')) IS DISTINCT FROM pfx THEN
        RAISE EXCEPTION '%', format('单据号前缀“%s”不是这种单据的前缀“%s”', trim(coalesce(p_inoutflag, '')), pfx)
              USING ERRCODE = '22023';
    END IF;
    s := to_regclass('dbo.' || dbo.kv_billno_counter(pfx, d));
    IF s IS NULL THEN
        RAISE EXCEPTION '%', format('%s年%s月不在本帐套编号的月份之内，没有单据号，请检查单据日期',
                                    to_char(d, 'YYYY'), to_char(d, 'FMMM')) USING ERRCODE = '22008';
    END IF;
    SELECT optionvalue INTO flag FROM dbo.accoptions WHERE optionname = 'BILLNOFLAG';
    v_stem := pfx || '-' || CASE WHEN flag = '1' THEN to_char(d, 'YYYY-MM') ELSE to_char(d, 'YYYY-MM-DD') END || '-';
    SELECT coalesce(array_agg(DISTINCT x.tbl), '{}') INTO tabs
      FROM (SELECT t AS tbl UNION SELECT lower(k.mastertable) FROM dbo.billkind k WHERE k.prefix = pfx) x
     WHERE EXISTS (SELECT 1 FROM pg_catalog.pg_attribute a
                    WHERE a.attrelid = to_regclass('dbo.' || x.tbl) AND a.attname = 'code' AND NOT a.attisdropped);
    -- a number stored in any table of the prefix is skipped, a bounded number of them
    FOR i IN 1..1000 LOOP
        nr := v_stem || kv_pad(pg_catalog.nextval(s), 4);
        taken := false;
        FOREACH tb IN ARRAY tabs LOOP
            EXECUTE format('SELECT EXISTS (SELECT 1 FROM dbo.%I WHERE code = $1)', tb) INTO taken USING nr;
            EXIT WHEN taken;
        END LOOP;
        EXIT WHEN NOT taken;
    END LOOP;
    IF taken THEN
        RAISE EXCEPTION '%', format('单据号%s…接连一千个号码都已有单据，没有取得单据号，请再取一次', v_stem) USING ERRCODE = '23505';
    END IF;
    -- after the draw: the record that covers it may be another session's, inserted just before
    PERFORM dbo.kv_draw_durable();
    bill_no_selfd := nr;
    RETURN NEXT;
END $$;

-- 1 when the number is already used in the table.
CREATE OR REPLACE FUNCTION check_bill_no(p_table text, p_billcode text)
RETURNS TABLE (flagcun integer) LANGUAGE plpgsql STABLE AS $$
DECLARE
    t text := kv_numbered_table(p_table);
    found_ boolean;
BEGIN
    EXECUTE format('SELECT EXISTS (SELECT 1 FROM dbo.%I WHERE code = $1)', t) INTO found_ USING p_billcode;
    flagcun := CASE WHEN found_ THEN 1 ELSE 0 END;
    RETURN NEXT;
END $$;
