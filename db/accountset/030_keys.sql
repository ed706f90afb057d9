-- Keys and bill numbers. A table's keys come from a sequence of its own, so workstations
-- drawing at once never wait for each other and never get the same value; a key drawn in a
-- transaction that rolls back is not given again. Bill numbers come from sequences too (see
-- get_bill_no). A number wider than its nominal width is kept whole, never cut.

-- The sequence behind each key counter, made at the counter's first draw.
CREATE TABLE kv_keyseq (
    tablename varchar(60) PRIMARY KEY,
    seq       regclass   -- kv_key_ and the md5 of the name
);

-- Each counter with the last value it gave. Writing a row sets the counter: an insert raises it
-- to at least the value written (a counter copied from another account set or set by a script),
-- an update sets it to the value, a delete forgets it (the next draw starts at 1 again).
CREATE VIEW keyvalue AS
    SELECT k.tablename, coalesce(pg_sequence_last_value(k.seq), 0)::bigint AS lastvalue FROM dbo.kv_keyseq k;

-- The bill-number counters of older sets, read when a stem's counter is set up.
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

-- The names a workstation may draw keys for, so that the counters stay as many as the account
-- set has tables: a table of the account set (its key), '00:' and a table (two-character keys),
-- 'CODE:', a table and a goods type that exists (goods codes). Other names are the owner's
-- (a script, a copied set).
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

-- The sequence of a key counter, made at its first draw. Two sessions making one at once meet
-- on the counter's row: the second waits for the first and then takes the first's sequence.
CREATE OR REPLACE FUNCTION kv_key_seq(p_name text) RETURNS regclass LANGUAGE plpgsql AS $$
DECLARE
    s regclass;
BEGIN
    IF NOT dbo.kv_owner_session() AND NOT dbo.kv_key_name_known(p_name) THEN
        RAISE EXCEPTION '%', format('“%s”不是本帐套的数据表，不能取得关键字', left(p_name, 60)) USING ERRCODE = '42P01';
    END IF;
    INSERT INTO dbo.kv_keyseq (tablename) VALUES (p_name) ON CONFLICT DO NOTHING;
    IF FOUND THEN
        EXECUTE format('CREATE SEQUENCE dbo.%I MINVALUE 0 START 1', 'kv_key_' || md5(p_name));
        UPDATE dbo.kv_keyseq SET seq = ('dbo.kv_key_' || md5(p_name))::regclass WHERE tablename = p_name
        RETURNING seq INTO s;
        -- a script run by the superuser makes it too: it belongs to the set's owner all the same
        EXECUTE format('ALTER SEQUENCE %s OWNER TO %I', s,
                       (SELECT pg_get_userbyid(relowner) FROM pg_class WHERE oid = 'dbo.kv_keyseq'::regclass));
        -- read only: a workstation draws keys through the functions, which check its login
        IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kv_workstation') THEN
            EXECUTE format('REVOKE USAGE, UPDATE ON SEQUENCE %s FROM kv_workstation', s);
            EXECUTE format('GRANT SELECT ON SEQUENCE %s TO kv_workstation', s);
        END IF;
    ELSE
        SELECT seq INTO s FROM dbo.kv_keyseq WHERE tablename = p_name;
    END IF;
    RETURN s;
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

-- Every key drawn passes here, and none without a login. (PL/pgSQL keeps its plans; a
-- workstation draws a key for every bill line.)
CREATE OR REPLACE FUNCTION kv_next(p_name text) RETURNS bigint LANGUAGE plpgsql AS $$
DECLARE
    s regclass := to_regclass('dbo.kv_key_' || md5(p_name));
    n bigint;
BEGIN
    PERFORM dbo.kv_require_login();
    n := nextval(coalesce(s, kv_key_seq(p_name)));
    -- after the draw: the record that covers it may be another session's, inserted just before
    PERFORM dbo.kv_draw_durable();
    RETURN n;
END $$;

-- What writing a row of keyvalue does to the counters.
CREATE OR REPLACE FUNCTION kv_keyvalue_write() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    s regclass;
BEGIN
    IF TG_OP = 'DELETE' THEN
        EXECUTE format('DROP SEQUENCE IF EXISTS dbo.%I', 'kv_key_' || md5(OLD.tablename));
        DELETE FROM dbo.kv_keyseq WHERE tablename = OLD.tablename;
        RETURN OLD;
    END IF;
    IF TG_OP = 'UPDATE' AND NEW.tablename IS DISTINCT FROM OLD.tablename THEN
        RAISE EXCEPTION 'a key counter keeps its name';
    END IF;
    s := kv_key_seq(NEW.tablename);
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
-- (销售收款 and 收款单 both draw SK), so a stem has one counter over every table whose numbers
-- carry it. The serial continues after the largest number already in any of them, and skips a
-- number somebody stored by hand in any of them.
--
-- A draw holds nothing past its call: the counters are sequences, which nobody waits for and
-- which a rollback does not take back. A fixed set of them (kv_billno_00 … kv_billno_63) serves
-- every stem of every prefix: a counter's value is its stem's era times 10^7 plus the serial,
-- the era being the stem's date (the day 00 for a month) and a number of the prefix, doubled
-- (so that a serial run past 10^7 lands in no era). A stem's draws find its counter at the
-- slot of its era, or else look for it and set one up under a lock that lasts only the call,
-- taking an unused counter or the one of the oldest era, set to the largest serial stored (or
-- counted in billno_counter before the counters were sequences). A number is told once, crash
-- or not (kv_draw_durable); only a stem taken off its counter by 64 newer ones starts again
-- after the largest serial stored.
DO $$
BEGIN
    FOR i IN 0..63 LOOP
        EXECUTE format('CREATE SEQUENCE IF NOT EXISTS dbo.%I MINVALUE 0 START 0', 'kv_billno_' || lpad(i::text, 2, '0'));
    END LOOP;
END $$;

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

-- The next serial of a stem (p_era as above) whose numbers the tables p_tables carry.
CREATE OR REPLACE FUNCTION kv_billno_next(p_era bigint, p_stem text, p_tables text[]) RETURNS bigint
LANGUAGE plpgsql AS $$
DECLARE
    m      constant bigint := 10000000;
    home   constant integer := (p_era / 2 % 64)::integer;
    lk     constant integer := dbo.kv_lock_class('billno');
    s      regclass;
    v      bigint;
    low    bigint;
    mine   regclass;
    victim regclass;
    tb     text;
    f      bigint;
BEGIN
    s := ('dbo.kv_billno_' || lpad(home::text, 2, '0'))::regclass;
    IF pg_catalog.pg_sequence_last_value(s) / m = p_era THEN
        v := pg_catalog.nextval(s);
        IF v / m = p_era THEN
            RETURN v % m;
        END IF;
    END IF;
    PERFORM pg_catalog.pg_advisory_lock(lk, 0);
    BEGIN
        FOR i IN 0..63 LOOP
            s := ('dbo.kv_billno_' || lpad(((home + i) % 64)::text, 2, '0'))::regclass;
            v := pg_catalog.pg_sequence_last_value(s);
            IF v / m = p_era THEN
                mine := s;
                EXIT;
            ELSIF v / m = p_era + 1 THEN
                RAISE EXCEPTION '%', format('单据号%s的流水号已用完', p_stem) USING ERRCODE = '2200H';
            ELSIF victim IS NULL OR (low IS NOT NULL AND (v IS NULL OR v < low)) THEN
                victim := s;
                low := v;
            END IF;
        END LOOP;
        IF mine IS NULL THEN
            f := coalesce((SELECT max(c.lastno) FROM dbo.billno_counter c WHERE c.stem = p_stem), 0);
            FOREACH tb IN ARRAY p_tables LOOP
                EXECUTE format('SELECT greatest($4, max(substr(code, $2)::numeric)) FROM dbo.%I
                                 WHERE left(code, $3) = $1 AND substr(code, $2) ~ ''^[0-9]{1,18}$''', tb)
                   INTO f USING p_stem, length(p_stem) + 1, length(p_stem), f;
            END LOOP;
            IF f >= m - 1 THEN
                RAISE EXCEPTION '%', format('单据号%s的流水号已用完', p_stem) USING ERRCODE = '2200H';
            END IF;
            PERFORM pg_catalog.setval(victim, p_era * m + f);
            mine := victim;
        END IF;
        v := pg_catalog.nextval(mine);
        PERFORM pg_catalog.pg_advisory_unlock(lk, 0);
    EXCEPTION WHEN OTHERS OR query_canceled THEN
        PERFORM pg_catalog.pg_advisory_unlock(lk, 0);
        RAISE;
    END;
    RETURN v % m;
END $$;

-- Every counter unused again (the bills are gone: their numbers start over).
CREATE OR REPLACE FUNCTION kv_billno_forget() RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    FOR i IN 0..63 LOOP
        PERFORM pg_catalog.setval(('dbo.kv_billno_' || lpad(i::text, 2, '0'))::regclass, 0, false);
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
    era    bigint;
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
    SELECT optionvalue INTO flag FROM dbo.accoptions WHERE optionname = 'BILLNOFLAG';
    v_stem := pfx || '-' || CASE WHEN flag = '1' THEN to_char(d, 'YYYY-MM') ELSE to_char(d, 'YYYY-MM-DD') END || '-';
    era := 2 * ((extract(year FROM d)::bigint * 10000 + extract(month FROM d)::bigint * 100
                 + CASE WHEN flag = '1' THEN 0 ELSE extract(day FROM d)::bigint END) * 1000
                + (hashtext(pfx)::bigint % 1000 + 1000) % 1000);
    SELECT coalesce(array_agg(DISTINCT x.tbl), '{}') INTO tabs
      FROM (SELECT t AS tbl UNION SELECT lower(k.mastertable) FROM dbo.billkind k WHERE k.prefix = pfx) x
     WHERE EXISTS (SELECT 1 FROM pg_catalog.pg_attribute a
                    WHERE a.attrelid = to_regclass('dbo.' || x.tbl) AND a.attname = 'code' AND NOT a.attisdropped);
    LOOP
        nr := v_stem || kv_pad(dbo.kv_billno_next(era, v_stem, tabs), 4);
        taken := false;
        FOREACH tb IN ARRAY tabs LOOP
            EXECUTE format('SELECT EXISTS (SELECT 1 FROM dbo.%I WHERE code = $1)', tb) INTO taken USING nr;
            EXIT WHEN taken;
        END LOOP;
        EXIT WHEN NOT taken;
    END LOOP;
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
