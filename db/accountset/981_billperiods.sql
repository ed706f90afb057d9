-- A bill is written in the stock period the server has open: a new bill's head, and a head whose
-- period is changed, must carry the option YYYYMM as it stands when the row is written. A
-- workstation whose periods were left behind by a month-end run (its read after the run lost,
-- or the run made on another workstation) is refused with both periods named, instead of
-- filing the bill in a month the server no longer has open. Heads written before keep their
-- period (bills of a month reopened since stay editable and postable as before). The server's
-- own functions (posting, period runs) and the owner's sessions (set-up and demo scripts,
-- administrative commands) pass. The vouchers have the finance period's rule of their own
-- (650_ledger.sql).
--
-- The period lock is taken shared before the option is read, as posting takes it: a month-end
-- run (which takes it alone) either commits first and the write reads the new period, or waits
-- until the writing transaction ends and then finds its bill open in the period it closes. The
-- owner's, for the lock; the first of a head's row triggers by name, so that no row of the write
-- is locked before it (after the statement's rights and login).
CREATE OR REPLACE FUNCTION kv_bill_period_guard() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$
DECLARE
    p char(6);
BEGIN
    IF dbo.kv_in_posting() OR dbo.kv_owner_session() THEN
        RETURN new;
    END IF;
    PERFORM dbo.kv_lock('stockperiod', 0, true);
    p := dbo.kv_period();
    -- a head written without its period goes into the open one
    IF p IS NOT NULL AND coalesce(trim(new.yyyymm), '') = '' THEN
        new.yyyymm := p;
    END IF;
    -- a text that is no period at all is the value guard's to refuse, with its own words
    IF new.yyyymm !~ '^[0-9]{6}$' OR substr(new.yyyymm, 5, 2)::integer NOT BETWEEN 1 AND 12
       OR new.yyyymm NOT BETWEEN '199001' AND '209912' THEN
        RETURN new;
    END IF;
    IF p IS NOT NULL AND new.yyyymm IS DISTINCT FROM p THEN
        RAISE EXCEPTION '%', format('单据的进销存期间%s不是当前进销存期间%s，单据没有保存。请取消后重新新增单据',
                                    coalesce(nullif(trim(new.yyyymm), ''), '（空）'), p)
              USING ERRCODE = 'P0001';
    END IF;
    RETURN new;
END $$;

DO $$
DECLARE
    t text;
BEGIN
    FOR t IN SELECT k.mastertable FROM dbo.billkind k WHERE k.mastertable <> 'cw_pingzhengm' ORDER BY 1 LOOP
        EXECUTE format('CREATE TRIGGER kv_bill_period BEFORE INSERT ON dbo.%I
                        FOR EACH ROW EXECUTE FUNCTION dbo.kv_bill_period_guard()', t);
        EXECUTE format('CREATE TRIGGER kv_bill_period_change BEFORE UPDATE OF yyyymm ON dbo.%I
                        FOR EACH ROW WHEN (new.yyyymm IS DISTINCT FROM old.yyyymm)
                        EXECUTE FUNCTION dbo.kv_bill_period_guard()', t);
    END LOOP;
END $$;
