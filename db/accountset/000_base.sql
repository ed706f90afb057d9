-- Every object of an account set lives in schema dbo; the database's search_path
-- (set when the database is created) makes unquoted names resolve there.
CREATE EXTENSION IF NOT EXISTS pgcrypto WITH SCHEMA public;
CREATE SCHEMA IF NOT EXISTS dbo;

-- Client-side helper names that the composed SQL of the windows uses.
CREATE OR REPLACE FUNCTION dbo.len(t text) RETURNS integer
    LANGUAGE sql IMMUTABLE AS $$ SELECT length(rtrim(t)) $$;

-- A bill or code table name given to a server function must name a real table of the
-- account set; anything else is refused before it reaches dynamic SQL.
-- Arguments of the server functions that windows call with what a user typed or picked: a
-- text that is no date, no whole number or no period, is refused naming the field (p_caption)
-- as the window calls it, never with the server's own words. Empty gives NULL. Every function
-- that turns a text argument into a date, a number or a period does it through these.
CREATE OR REPLACE FUNCTION dbo.kv_arg_date(p_value text, p_caption text) RETURNS date
    LANGUAGE plpgsql STABLE AS $$
BEGIN
    IF nullif(trim(coalesce(p_value, '')), '') IS NULL THEN
        RETURN NULL;
    END IF;
    BEGIN
        IF trim(p_value) ~ '^[0-9]{4}-[0-9]{1,2}-[0-9]{1,2}([ T].*)?$' THEN
            RETURN trim(p_value)::timestamp::date;
        END IF;
    EXCEPTION WHEN data_exception THEN
        NULL;
    END;
    RAISE EXCEPTION '%', format('%s“%s”不是有效的日期（年-月-日），请重新输入', p_caption, left(p_value, 40))
          USING ERRCODE = '22007';
END $$;

CREATE OR REPLACE FUNCTION dbo.kv_arg_int(p_value text, p_caption text) RETURNS integer
    LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF nullif(trim(coalesce(p_value, '')), '') IS NULL THEN
        RETURN NULL;
    ELSIF trim(p_value) ~ '^-?[0-9]{1,9}$' THEN
        RETURN trim(p_value)::integer;
    END IF;
    RAISE EXCEPTION '%', format('%s“%s”不是有效的整数，请重新输入', p_caption, left(p_value, 40)) USING ERRCODE = '22P02';
END $$;

-- A period (年月, 'YYYYMM'): blank, or the filter sentinel 'GGGG', gives NULL (no bound).
CREATE OR REPLACE FUNCTION dbo.kv_arg_period(p_value text, p_caption text) RETURNS char(6)
    LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF coalesce(trim(p_value), '') IN ('', 'GGGG') THEN
        RETURN NULL;
    ELSIF trim(p_value) ~ '^[0-9]{4}(0[1-9]|1[0-2])$' THEN
        RETURN trim(p_value)::char(6);
    END IF;
    RAISE EXCEPTION '%', format('%s“%s”不是有效的会计期间（六位年月，如202601），请重新输入', p_caption, left(p_value, 40))
          USING ERRCODE = '22007';
END $$;

CREATE OR REPLACE FUNCTION dbo.kv_check_table(p_table text) RETURNS text
    LANGUAGE plpgsql STABLE AS $$
DECLARE
    t text := lower(trim(coalesce(p_table, '')));
BEGIN
    IF t !~ '^[a-z_][a-z0-9_]*$' OR to_regclass('dbo.' || t) IS NULL THEN
        RAISE EXCEPTION 'unknown table "%"', p_table USING ERRCODE = '42P01';
    END IF;
    RETURN t;
END $$;

-- The server's own advisory locks, every kind of them in one place. A kind is a class, the first
-- key of PostgreSQL's two-key form, fixed here; the second key is the object within it: 0 where
-- the kind has one lock, else a number the server decided and checked (a period as YYYYMM, the
-- position in kv_serial_lock's list). No text is hashed into a key, so nothing a caller passes
-- reaches another kind's keys, and the one-key form (a bigint) is a key space of its own.
-- Taken with the caller's rights: only the owner may take an advisory lock (db/sessions.sql),
-- so a workstation takes one only inside a server function, after its checks, or through one
-- of the owner's lock triggers of the write that needs it (db/README.md, "Locks").
CREATE OR REPLACE FUNCTION kv_lock_class(p_kind text) RETURNS integer LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    RETURN CASE p_kind
               WHEN 'stockperiod' THEN 1      -- posting and the fee run shared, the stock period runs alone
               WHEN 'feerun' THEN 2           -- the fee run
               WHEN 'partymonth' THEN 3       -- the compaction of the monthly money totals
               WHEN 'books' THEN 4            -- voucher writes shared, the books' period functions alone
               WHEN 'vouchernumbers' THEN 5   -- one period's voucher numbers (object: the period)
               WHEN 'serial' THEN 6           -- kv_serial_lock (object: the position of its name)
           END;
END $$;

-- Takes the lock of a kind for the transaction (p_shared: the shared mode); without p_wait it
-- only tries, and answers whether it got it.
CREATE OR REPLACE FUNCTION kv_lock(p_kind text, p_object integer DEFAULT 0, p_shared boolean DEFAULT false,
                                   p_wait boolean DEFAULT true) RETURNS boolean LANGUAGE plpgsql AS $$
DECLARE
    c integer := dbo.kv_lock_class(p_kind);
BEGIN
    IF c IS NULL OR p_object IS NULL THEN
        RAISE EXCEPTION 'no server lock "%" %', left(p_kind, 60), p_object;
    END IF;
    IF p_wait THEN
        IF p_shared THEN
            PERFORM pg_catalog.pg_advisory_xact_lock_shared(c, p_object);
        ELSE
            PERFORM pg_catalog.pg_advisory_xact_lock(c, p_object);
        END IF;
        RETURN true;
    ELSIF p_shared THEN
        RETURN pg_catalog.pg_try_advisory_xact_lock_shared(c, p_object);
    END IF;
    RETURN pg_catalog.pg_try_advisory_xact_lock(c, p_object);
END $$;

-- Serialises, until the transaction ends, the writers of something that has no row to lock:
-- the shape of a tree (a node hung under another or given another code, a cash-flow item added
-- or removed) and the cash-flow opening data, saved as a whole. A writer that comes later waits
-- and then reads what the earlier one committed. Only for these names, each its own object;
-- taken by the owner's tree guard and cash-flow functions, after the write's rights.
CREATE OR REPLACE FUNCTION kv_serial_lock(p_what text) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    n integer := pg_catalog.array_position(ARRAY['goodstype', 'area', 'intype', 'outtype', 'cw_cash', 'cashflow opening'],
                                           p_what);
BEGIN
    IF n IS NULL THEN
        RAISE EXCEPTION 'no serial lock "%"', left(p_what, 60);
    END IF;
    PERFORM dbo.kv_lock('serial', n);
END $$;
