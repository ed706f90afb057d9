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
-- text that is no date, or no whole number, is refused naming the field (p_caption) as the
-- window calls it, never with the server's own words. Empty gives NULL.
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

-- Serialises, until the transaction ends, the writers of something that has no row to lock:
-- the shape of a tree (a node hung under another or given another code, a cash-flow item added
-- or removed) and the cash-flow opening data, saved as a whole. A writer that comes later waits
-- and then reads what the earlier one committed. The owner's, like the books' lock, and only
-- for these names.
CREATE OR REPLACE FUNCTION kv_serial_lock(p_what text) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    IF p_what IS NULL OR p_what NOT IN ('goodstype', 'area', 'intype', 'outtype', 'cw_cash', 'cashflow opening') THEN
        RAISE EXCEPTION 'no serial lock "%"', left(p_what, 60);
    END IF;
    PERFORM pg_catalog.pg_advisory_xact_lock(pg_catalog.hashtext('kv_serial:' || p_what));
END $$;
