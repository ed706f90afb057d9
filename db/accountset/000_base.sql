-- Every object of an account set lives in schema dbo; the database's search_path
-- (set when the database is created) makes unquoted names resolve there.
CREATE EXTENSION IF NOT EXISTS pgcrypto WITH SCHEMA public;
CREATE SCHEMA IF NOT EXISTS dbo;

-- Client-side helper names that the composed SQL of the windows uses.
CREATE OR REPLACE FUNCTION dbo.len(t text) RETURNS integer
    LANGUAGE sql IMMUTABLE AS $$ SELECT length(rtrim(t)) $$;

-- A bill or code table name given to a server function must name a real table of the
-- account set; anything else is refused before it reaches dynamic SQL.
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
