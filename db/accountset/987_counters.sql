-- The counters exist before anyone draws from them (030_keys.sql): made here with the set, and
-- by the owner's triggers of the writes that call for new ones, in the writer's transaction, so
-- nobody can draw from a new bill kind's, goods type's or month's counter before it is there.

-- A bill kind added or changed: its prefix's counters for the numbered months, and the key
-- counters of its tables.
CREATE OR REPLACE FUNCTION kv_billkind_counters() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$
DECLARE
    t text;
BEGIN
    IF trim(coalesce(NEW.prefix, '')) <> '' THEN
        PERFORM dbo.kv_billno_counters(NEW.prefix::text);
    END IF;
    FOREACH t IN ARRAY ARRAY[NEW.mastertable, NEW.linestable, NEW.feestable] LOOP
        IF trim(coalesce(t, '')) <> '' THEN
            PERFORM dbo.kv_key_seq(upper(trim(t)));
            PERFORM dbo.kv_key_seq('00:' || upper(trim(t)));
        END IF;
    END LOOP;
    RETURN NULL;
END $$;
DROP TRIGGER IF EXISTS billkind_counters ON billkind;
CREATE TRIGGER billkind_counters AFTER INSERT OR UPDATE ON billkind
    FOR EACH ROW EXECUTE FUNCTION kv_billkind_counters();

-- A goods type added or recoded: the counter of its goods codes. (Workstations add goods types;
-- two adding one code meet on its key first.)
CREATE OR REPLACE FUNCTION kv_goodstype_counter() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$
BEGIN
    PERFORM dbo.kv_key_seq('CODE:GOODS:' || trim(NEW.lcode));
    RETURN NULL;
END $$;
DROP TRIGGER IF EXISTS goodstypenew_counter ON goodstypenew;
CREATE TRIGGER goodstypenew_counter AFTER INSERT OR UPDATE OF lcode ON goodstypenew
    FOR EACH ROW EXECUTE FUNCTION kv_goodstype_counter();

-- The open stock period moved or the set started: the numbered months move with it.
CREATE OR REPLACE FUNCTION kv_period_counters() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$
BEGIN
    PERFORM dbo.kv_billno_counters();
    RETURN NULL;
END $$;
DROP TRIGGER IF EXISTS accoptions_counters ON accoptions;
CREATE TRIGGER accoptions_counters AFTER INSERT OR UPDATE OF optionvalue ON accoptions
    FOR EACH ROW WHEN (NEW.optionname IN ('YYYYMM', 'STARTYYYYMM'))
    EXECUTE FUNCTION kv_period_counters();

SELECT kv_key_counters();
SELECT kv_billno_counters();
