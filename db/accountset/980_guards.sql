-- Guards that hold whoever writes: what a batch holds, closed periods, and the settings that
-- only the period runs move.

-- A batch never holds less than nothing.
ALTER TABLE detailbillflow ADD CONSTRAINT detailbillflow_batch_not_negative
    CHECK (coalesce(eqty, 0) >= 0 AND coalesce(equantity, 0) >= 0 AND coalesce(ebanshu, 0) >= 0);

-- The balances of a closed period change only inside the server's posting and period runs
-- (which set their own state and run as the owner), never by a statement of a session.
CREATE OR REPLACE FUNCTION kv_closed_balance_guard() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    p text := CASE WHEN TG_OP = 'INSERT' THEN new.yyyymm ELSE old.yyyymm END;
    q text := CASE WHEN TG_OP = 'DELETE' THEN old.yyyymm ELSE new.yyyymm END;
BEGIN
    IF NOT kv_in_posting() AND EXISTS (SELECT 1 FROM stockperiod WHERE closed AND yyyymm IN (p, q)) THEN
        RAISE EXCEPTION '期间%已经结帐，库存余额不能修改', p USING ERRCODE = '42501';
    END IF;
    RETURN CASE WHEN TG_OP = 'DELETE' THEN old ELSE new END;
END $$;
CREATE TRIGGER kv_closed_balance_guard BEFORE INSERT OR UPDATE OR DELETE ON storebalance
    FOR EACH ROW EXECUTE FUNCTION kv_closed_balance_guard();

-- The open periods and the started flags move only through the period runs and the start of
-- the account sets (server functions, owner's rights); the options window writes the rest.
CREATE OR REPLACE FUNCTION kv_period_option_guard() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF pg_has_role(current_user, (SELECT nspowner FROM pg_catalog.pg_namespace WHERE nspname = 'dbo'), 'MEMBER') THEN
        RETURN CASE WHEN TG_OP = 'DELETE' THEN old ELSE new END;
    END IF;
    IF TG_TABLE_NAME = 'accoptions' THEN
        IF (TG_OP <> 'INSERT' AND upper(old.optionname) IN ('YYYYMM', 'CW_YYYYMM'))
           OR (TG_OP <> 'DELETE' AND upper(new.optionname) IN ('YYYYMM', 'CW_YYYYMM')) THEN
            RAISE EXCEPTION '会计期间只能由结帐与反结帐改变' USING ERRCODE = '42501';
        END IF;
    ELSIF TG_OP <> 'UPDATE' OR new.status IS DISTINCT FROM old.status
          OR new.cw_status IS DISTINCT FROM old.cw_status THEN
        RAISE EXCEPTION '帐套的启用状态只能由启用帐套改变' USING ERRCODE = '42501';
    END IF;
    RETURN CASE WHEN TG_OP = 'DELETE' THEN old ELSE new END;
END $$;
CREATE TRIGGER kv_period_option_guard BEFORE INSERT OR UPDATE OR DELETE ON accoptions
    FOR EACH ROW EXECUTE FUNCTION kv_period_option_guard();
CREATE TRIGGER kv_period_option_guard BEFORE INSERT OR UPDATE OR DELETE ON accinfo
    FOR EACH ROW EXECUTE FUNCTION kv_period_option_guard();
