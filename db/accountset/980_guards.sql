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
    -- (the period first: posting writes balance rows by the dozen, and a closed one is rare)
    IF EXISTS (SELECT 1 FROM dbo.stockperiod WHERE closed AND yyyymm IN (p, q)) AND NOT kv_in_posting() THEN
        RAISE EXCEPTION '期间%已经结帐，库存余额不能修改', p USING ERRCODE = '42501';
    END IF;
    RETURN CASE WHEN TG_OP = 'DELETE' THEN old ELSE new END;
END $$;
CREATE TRIGGER kv_closed_balance_guard BEFORE INSERT OR UPDATE OR DELETE ON storebalance
    FOR EACH ROW EXECUTE FUNCTION kv_closed_balance_guard();

-- The settings change only through the server's functions (period runs, starting the account
-- sets, bill decimals), which run as the owner. A workstation writes directly only what the
-- options window writes, and only in the administrator's session: the company lines, tax
-- rates, printing and period-end choices and the profit subject of accinfo, and the options
-- BILLNOFLAG, XSPriceXZ, ZhongLiangXZ and FuKuCunOUTQty.
CREATE OR REPLACE FUNCTION kv_settings_window_columns() RETURNS text[] LANGUAGE sql IMMUTABLE AS $$
    SELECT ARRAY['danweiname', 'addressphone', 'bank', 'xs_taxrate', 'cg_taxrate', 'kucunbjtype', 'printcount',
                 'yyyymmfs', 'yyyymmfsdate', 'negcloseoff', 'jisuanaprice', 'benianlrkemu']
$$;
CREATE OR REPLACE FUNCTION kv_settings_window_options() RETURNS text[] LANGUAGE sql IMMUTABLE AS $$
    SELECT ARRAY['BILLNOFLAG', 'XSPRICEXZ', 'ZHONGLIANGXZ', 'FUKUCUNOUTQTY']
$$;

CREATE OR REPLACE FUNCTION kv_period_option_guard() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF dbo.kv_runs_as_owner() THEN
        RETURN CASE WHEN TG_OP = 'DELETE' THEN old ELSE new END;
    END IF;
    IF TG_TABLE_NAME = 'accoptions' THEN
        IF (TG_OP <> 'INSERT' AND upper(old.optionname) IN ('YYYYMM', 'CW_YYYYMM'))
           OR (TG_OP <> 'DELETE' AND upper(new.optionname) IN ('YYYYMM', 'CW_YYYYMM')) THEN
            RAISE EXCEPTION '会计期间只能由结帐与反结帐改变' USING ERRCODE = '42501';
        END IF;
        IF (TG_OP <> 'INSERT' AND upper(old.optionname) <> ALL (dbo.kv_settings_window_options()))
           OR (TG_OP <> 'DELETE' AND upper(new.optionname) <> ALL (dbo.kv_settings_window_options())) THEN
            RAISE EXCEPTION '帐套选项%只能由系统功能改变',
                  CASE WHEN TG_OP = 'DELETE' THEN old.optionname ELSE new.optionname END USING ERRCODE = '42501';
        END IF;
    ELSIF TG_OP <> 'UPDATE' OR new.status IS DISTINCT FROM old.status
          OR new.cw_status IS DISTINCT FROM old.cw_status THEN
        RAISE EXCEPTION '帐套的启用状态只能由启用帐套改变' USING ERRCODE = '42501';
    ELSIF to_jsonb(new) - dbo.kv_settings_window_columns() <> to_jsonb(old) - dbo.kv_settings_window_columns() THEN
        RAISE EXCEPTION '帐套的启用期间、版本、科目级长与单据小数位数只能由系统功能改变' USING ERRCODE = '42501';
    END IF;
    IF NOT dbo.kv_admin_session() THEN
        RAISE EXCEPTION '只有系统管理员才能修改帐套选项' USING ERRCODE = '42501';
    END IF;
    RETURN CASE WHEN TG_OP = 'DELETE' THEN old ELSE new END;
END $$;
CREATE TRIGGER kv_period_option_guard BEFORE INSERT OR UPDATE OR DELETE ON accoptions
    FOR EACH ROW EXECUTE FUNCTION kv_period_option_guard();
CREATE TRIGGER kv_period_option_guard BEFORE INSERT OR UPDATE OR DELETE ON accinfo
    FOR EACH ROW EXECUTE FUNCTION kv_period_option_guard();
-- Only the administrator's session writes them, and only it may lock their rows (the policies
-- of 990_roles.sql): another session's update would find no row to change, so it is refused
-- here, once for the statement, as the operators' and rights' changes are (kv_rights_guard).
CREATE OR REPLACE FUNCTION kv_settings_admin_guard() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF NOT dbo.kv_runs_as_owner() AND NOT dbo.kv_admin_session() THEN
        RAISE EXCEPTION '只有系统管理员才能修改帐套选项' USING ERRCODE = '42501';
    END IF;
    RETURN NULL;
END $$;
CREATE TRIGGER kv_settings_admin_guard BEFORE UPDATE ON accoptions
    FOR EACH STATEMENT EXECUTE FUNCTION kv_settings_admin_guard();
CREATE TRIGGER kv_settings_admin_guard BEFORE UPDATE ON accinfo
    FOR EACH STATEMENT EXECUTE FUNCTION kv_settings_admin_guard();
-- nor are they emptied at one go
CREATE OR REPLACE FUNCTION kv_settings_truncate_guard() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF NOT dbo.kv_runs_as_owner() THEN
        RAISE EXCEPTION '帐套选项只能由系统功能改变' USING ERRCODE = '42501';
    END IF;
    RETURN NULL;
END $$;
CREATE TRIGGER kv_settings_truncate_guard BEFORE TRUNCATE ON accoptions
    FOR EACH STATEMENT EXECUTE FUNCTION kv_settings_truncate_guard();
CREATE TRIGGER kv_settings_truncate_guard BEFORE TRUNCATE ON accinfo
    FOR EACH STATEMENT EXECUTE FUNCTION kv_settings_truncate_guard();

-- No change without a login: every write to any table in a session that is not the owner's
-- (kv_owner or the superuser: set-up scripts and administrative commands) needs a logged-in
-- operator (kv_session), whether the workstation writes itself or a server function writes
-- for it. One statement trigger on every table, so a table or function added later is covered
-- without a line of its own. The exceptions: the login's own record, and the call state of
-- the server's functions (kv_callstate, kv_balance_pend, the runs' allowance kv_runwait: only
-- those functions write them, and a call that writes nothing else has changed no data).
-- Writes also only at READ COMMITTED: every guard and every server function decides on what
-- committed before its statement (and locks what it read, so that it still holds at commit); a
-- transaction with one snapshot for all its statements would decide on a world that changed
-- meanwhile (rights withdrawn, a period closed, bills posted). The client's connections are
-- read committed; the owner's sessions (set-up scripts, administrative commands) are exempt.
-- They are exempt in the trigger's condition, so that their statements (and those of the
-- server's functions in them) call nothing: the condition is bound to the functions when the
-- trigger is made, and session_user is no session's to change.
CREATE OR REPLACE FUNCTION kv_login_guard() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    PERFORM dbo.kv_require_login();
    IF pg_catalog.current_setting('transaction_isolation') <> 'read committed' AND NOT dbo.kv_owner_session() THEN
        RAISE EXCEPTION '只能在读已提交（read committed）的事务中修改数据' USING ERRCODE = '25000';
    END IF;
    RETURN NULL;
END $$;
DO $$
DECLARE
    t regclass;
BEGIN
    FOR t IN SELECT c.oid::regclass FROM pg_catalog.pg_class c
              WHERE c.relnamespace = 'dbo'::regnamespace AND c.relkind IN ('r', 'p')
                AND c.relname NOT IN ('kv_session', 'kv_callstate', 'kv_balance_pend', 'kv_runwait') AND NOT c.relispartition
    LOOP
        EXECUTE format('CREATE TRIGGER kv_login_guard BEFORE INSERT OR UPDATE OR DELETE OR TRUNCATE ON %s
                        FOR EACH STATEMENT WHEN (NOT dbo.kv_owner_session()) EXECUTE FUNCTION dbo.kv_login_guard()', t);
    END LOOP;
END $$;
