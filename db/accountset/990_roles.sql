-- The two roles of an account set; runs last, after every table and function exists.
--
-- kv_owner owns every object. Only the set-up scripts and the administrative commands use it.
-- kv_workstation is what workstations log in with: no superuser, owns nothing. It reads and
-- writes every table by default, except the protected ones below, which change only through
-- the server's functions. The functions the client calls (every name not starting with kv_)
-- run with the owner's rights (SECURITY DEFINER, fixed search_path) and check what they must;
-- the kv_ helpers run with their caller's rights, so calling one directly gains nothing. Every
-- function with the owner's rights and every trigger function has the search path
-- pg_catalog, dbo, pg_temp: nothing a session makes (a temporary table comes last) stands in
-- for the account set's tables, and the kv_ helpers they call inherit it. They also have the
-- time zone of the session that builds the set (the cluster's configured zone): today, yesterday
-- and the local time of now() are the server's inside them, whatever zone a session set. A new
-- table is therefore writable for workstations unless it is added to the protected list; a
-- new procedure the client calls runs as the owner without further ado.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kv_owner') THEN
        CREATE ROLE kv_owner LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kv_workstation') THEN
        CREATE ROLE kv_workstation LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE;
    END IF;
END $$;
-- The owner may see the workstations' sessions (the login's record checks the backend's start).
-- Granted once; the owner itself, building a new account set, may not grant it again.
DO $$
BEGIN
    IF NOT pg_has_role('kv_owner', 'kv_workstation', 'MEMBER') THEN
        GRANT kv_workstation TO kv_owner;
    END IF;
END $$;

-- Tables whose rows only server functions write: stock and money flows, balances, closed
-- periods, the fee-run log, the monthly money totals, the posting order, who stopped an order,
-- keys and bill-number counters, bill kinds, the voucher numbers held by drawing sessions, the
-- statement cells being filled, the area pairs, the find dialog's pages, the import's field
-- list, the statement kinds, the map of rights to server actions, the saves' marks and how far
-- they were dropped, the bill heads a transaction inserted, the list of tables rows are
-- deleted from (delete_rows), the templates of the bill, voucher, statement and flow tables
-- (every kv_ table), the lists no window writes, and passwords and sessions (not even readable).
CREATE OR REPLACE FUNCTION pg_temp.kv_protected() RETURNS text[] LANGUAGE sql AS $$
    SELECT ARRAY['detailbillflow', 'storebalance', 'clientbillflow', 'vendorbillflow', 'bankbillflow',
                 'yunshudwbillflow', 'kv_postdelta', 'stockperiod', 'lengcangjifeilog', 'keyvalue',
                 'kv_keyseq', 'billno_counter', 'billkind', 'cw_credreserve', 'cw_balance', 'cw_cashitem',
                 'kv_upgradelog', 'kv_feerun_through', 'kv_partymonth', 'kv_stmt_cells', 'kv_orderstop', 'kv_rightmap', 'kv_savemark', 'kv_savemark_dropped', 'kv_newhead', 'kv_rowdelete',
                 -- reference rows the windows only read, kept by their functions
                 'areatree', 'billseeabout', 'sys_dicttable', 'kv_statement_kind',
                 -- the voucher words (every voucher save, number draw and booking reads them)
                 -- and the bill kinds' names, made with the set
                 'credtype', 'billname',
                 -- the templates the bill tables are made from, which hold no rows
                 'kv_billm', 'kv_billm_freight', 'kv_billm_contract', 'kv_billm_settle', 'kv_billd', 'kv_bills',
                 'kv_billd_money', 'kv_billd_settle',
                 -- lists no window writes (made with the set, copied by the owner into a new one),
                 -- and the valuation bills, which no window enters
                 'caizhi', 'chandi', 'danwei', 'inf_costingtype', 'invoicetype', 'lev', 'moneyhl', 'rukutype',
                 'sex', 'sfktype', 'goodsinitvendor', 'storegjrkm', 'storegjrkd']
           -- and every kv_ table: the server's own (templates, call state, lists), never a window's
           || ARRAY(SELECT c.relname::text FROM pg_catalog.pg_class c
                     WHERE c.relnamespace = 'dbo'::regnamespace AND c.relkind IN ('r', 'p') AND c.relname LIKE 'kv\_%')
$$;
CREATE OR REPLACE FUNCTION pg_temp.kv_secret() RETURNS text[] LANGUAGE sql AS $$
    SELECT ARRAY['userpasswords', 'kv_session', 'kv_callstate', 'kv_balance_pend', 'kv_runwait']
$$;
-- kv_ functions that nevertheless run as the owner: the session's operator, which reads what
-- workstations may not; the rights check, which holds the operator's row FOR KEY SHARE (a
-- workstation may not lock that row itself, below); the fee-run window's run (its right
-- checked inside); and the import's hold on its table, the administrator's alone
-- (700_dataimport.sql). No other lock helper: the server's locks are taken inside its
-- functions and by the owner's triggers of the writes that need them, never by a call of a
-- workstation's own.
CREATE OR REPLACE FUNCTION pg_temp.kv_owner_helpers() RETURNS text[] LANGUAGE sql AS $$
    SELECT ARRAY['kv_session_user', 'kv_right_refusal', 'kv_fee_run_report', 'kv_import_lock']
$$;

DO $$
DECLARE
    r record;
    -- the set's clock: the zone this set-up session has (db/create-accountset leaves it the
    -- cluster's configured one)
    zone text := pg_catalog.current_setting('TimeZone');
    -- what the functions' text and values mean, whatever the session or the shared login set
    -- (db/README.md, "Session settings")
    fixed text := 'SET standard_conforming_strings = on SET DateStyle = ''ISO, MDY'' SET IntervalStyle = postgres '
                  'SET extra_float_digits = 1 SET bytea_output = hex SET array_nulls = on SET transform_null_equals = off '
                  'SET quote_all_identifiers = off';
BEGIN
    EXECUTE format('ALTER DATABASE %I OWNER TO kv_owner', current_database());
    ALTER SCHEMA dbo OWNER TO kv_owner;
    FOR r IN
        SELECT c.oid::regclass AS obj, c.relkind
          FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
         WHERE n.nspname = 'dbo' AND c.relkind IN ('r', 'p', 'v', 'm', 'f', 'S', 'c')
           -- sequences of serial and identity columns follow their table
           AND NOT (c.relkind = 'S' AND EXISTS (SELECT 1 FROM pg_depend d
                                                 WHERE d.classid = 'pg_class'::regclass AND d.objid = c.oid
                                                   AND d.deptype IN ('a', 'i')))
    LOOP
        EXECUTE format('ALTER %s %s OWNER TO kv_owner',
                       CASE r.relkind WHEN 'S' THEN 'SEQUENCE' WHEN 'v' THEN 'VIEW'
                                      WHEN 'm' THEN 'MATERIALIZED VIEW' WHEN 'f' THEN 'FOREIGN TABLE'
                                      WHEN 'c' THEN 'TYPE' ELSE 'TABLE' END, r.obj);
    END LOOP;
    FOR r IN
        SELECT t.oid::regtype AS typ FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace
         WHERE n.nspname = 'dbo' AND t.typtype IN ('e', 'd', 'r')
    LOOP
        EXECUTE format('ALTER TYPE %s OWNER TO kv_owner', r.typ);
    END LOOP;
    FOR r IN
        SELECT p.oid::regprocedure AS fn, p.prokind, p.provolatile, p.proname, p.prosecdef,
               p.prorettype = 'trigger'::regtype OR p.prorettype = 'event_trigger'::regtype AS trig
          FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
         WHERE n.nspname = 'dbo'
    LOOP
        EXECUTE format('ALTER %s %s OWNER TO kv_owner',
                       CASE r.prokind WHEN 'p' THEN 'PROCEDURE' WHEN 'a' THEN 'AGGREGATE' ELSE 'FUNCTION' END, r.fn);
        IF r.prokind IN ('f', 'p') AND NOT r.trig AND r.provolatile <> 'i'
           AND (r.proname NOT LIKE 'kv\_%' OR r.proname = ANY (pg_temp.kv_owner_helpers())) THEN
            EXECUTE format('ALTER %s %s SECURITY DEFINER SET search_path = pg_catalog, dbo, pg_temp SET timezone = %L %s',
                           CASE r.prokind WHEN 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END, r.fn, zone, fixed);
        ELSIF r.trig OR r.prosecdef THEN
            -- guards and the owner's triggers look up nothing a session could put in their way,
            -- read the server's clock in the set's zone and their text as it was written
            EXECUTE format('ALTER FUNCTION %s SET search_path = pg_catalog, dbo, pg_temp SET timezone = %L %s', r.fn, zone, fixed);
        END IF;
    END LOOP;
END $$;

REVOKE ALL ON SCHEMA dbo FROM PUBLIC;
GRANT USAGE ON SCHEMA dbo TO kv_workstation;
GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA dbo TO kv_workstation;
-- Sequences are read, not drawn: keys and numbers come through the functions, which check the
-- login (the serial columns of tables workstations write get their draw below).
REVOKE USAGE, UPDATE ON ALL SEQUENCES IN SCHEMA dbo FROM kv_workstation;
GRANT SELECT ON ALL SEQUENCES IN SCHEMA dbo TO kv_workstation;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA dbo TO kv_workstation;
-- Trigger functions fire on the account set's tables whoever writes, without this grant; taken
-- away, no session hangs one (some run with the owner's rights) on a table of its own.
DO $$
DECLARE
    f regprocedure;
BEGIN
    FOR f IN SELECT p.oid FROM pg_catalog.pg_proc p
              WHERE p.pronamespace = 'dbo'::regnamespace AND p.prorettype IN ('trigger'::regtype, 'event_trigger'::regtype) LOOP
        EXECUTE format('REVOKE EXECUTE ON FUNCTION %s FROM PUBLIC, kv_workstation', f);
    END LOOP;
END $$;
-- What the owner creates later (an upgrade, a schema of its own) follows the same rule.
ALTER DEFAULT PRIVILEGES FOR ROLE kv_owner GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO kv_workstation;
ALTER DEFAULT PRIVILEGES FOR ROLE kv_owner GRANT SELECT ON SEQUENCES TO kv_workstation;
ALTER DEFAULT PRIVILEGES FOR ROLE kv_owner GRANT USAGE ON SCHEMAS TO kv_workstation;

DO $$
DECLARE
    t text;
BEGIN
    FOREACH t IN ARRAY pg_temp.kv_protected() LOOP
        IF to_regclass('dbo.' || t) IS NOT NULL THEN
            EXECUTE format('REVOKE INSERT, UPDATE, DELETE, TRUNCATE ON dbo.%I FROM kv_workstation', t);
        END IF;
    END LOOP;
    FOREACH t IN ARRAY pg_temp.kv_secret() LOOP
        IF to_regclass('dbo.' || t) IS NOT NULL THEN
            EXECUTE format('REVOKE ALL ON dbo.%I FROM kv_workstation', t);
        END IF;
    END LOOP;
    -- the serial columns of the tables workstations insert into
    FOR t IN SELECT DISTINCT s.oid::regclass::text FROM pg_class s
               JOIN pg_depend d ON d.classid = 'pg_class'::regclass AND d.objid = s.oid AND d.deptype IN ('a', 'i')
               JOIN pg_class c ON c.oid = d.refobjid
              WHERE s.relkind = 'S' AND s.relnamespace = 'dbo'::regnamespace
                AND has_table_privilege('kv_workstation', c.oid, 'INSERT') LOOP
        EXECUTE format('GRANT USAGE ON SEQUENCE %s TO kv_workstation', t);
    END LOOP;
    -- the operators' failed-login counts
    FOR t IN SELECT c.relname FROM pg_class c
              WHERE c.relnamespace = 'dbo'::regnamespace AND c.relkind = 'S' AND c.relname LIKE 'kv\_login\_%' LOOP
        EXECUTE format('REVOKE ALL ON SEQUENCE dbo.%I FROM PUBLIC, kv_workstation', t);
    END LOOP;
END $$;
-- The tables every write, sign-in or posting reads: the operators and their rights (every rights
-- check, the login, every window's rights), the rights catalogue, and the settings (every
-- posting, period run and login). PostgreSQL lets a role LOCK a table in any mode once it holds
-- UPDATE, DELETE or TRUNCATE on the whole table; a session nobody signed in on could then keep
-- every write, posting or sign-in waiting. So a workstation holds on them only what its windows
-- write, column by column (the administrator's session still decides: 020_users.sql,
-- 980_guards.sql), and INSERT where a window adds rows (operators, catalogue rows, the options:
-- that mode, ROW EXCLUSIVE, only keeps out SHARE and stronger table locks, which nothing but
-- the owner's changes of the schema takes on them). Deleting an operator or a catalogue row is a
-- server function (delete_operator, delete_catalogue_row).
DO $$
BEGIN
    REVOKE UPDATE, DELETE, TRUNCATE ON dbo.users, dbo.security, dbo.functionm, dbo.accinfo, dbo.accoptions FROM kv_workstation;
    REVOKE INSERT ON dbo.security, dbo.accinfo FROM kv_workstation;
    GRANT UPDATE (user_name, deptid, cbpriceqx, remark) ON dbo.users TO kv_workstation;
    GRANT UPDATE (canaccess) ON dbo.security TO kv_workstation;
    GRANT UPDATE (parent_function_id, program_name, function_desc, control_owner, control_name, control_desc, control_type,
                  flag_shortcut, shortcut_form_name, shortcut_caption, shortcut_hint, shortcut_image, needbusinesscontrol,
                  businesscontroltype) ON dbo.functionm TO kv_workstation;
    EXECUTE format('GRANT UPDATE (%s) ON dbo.accinfo TO kv_workstation',
                   (SELECT string_agg(quote_ident(c), ', ') FROM unnest(dbo.kv_settings_window_columns()) c));
    GRANT UPDATE (optionvalue) ON dbo.accoptions TO kv_workstation;
END $$;
-- A column's UPDATE still lets a role lock the table's rows (SELECT … FOR UPDATE, FOR SHARE):
-- a session nobody signed in on could hold every operator's row, and every rights check (which
-- holds the operator's row FOR KEY SHARE) would wait, or the settings row, which every opening
-- and start locks. Only the administrator's session changes these tables (kv_rights_guard,
-- kv_settings_admin_guard), so only it sees their rows as rows to change or lock; every
-- session reads them and may insert what its guards let through. The server's functions and
-- the owner's guards that lock them (the rights check, the openings' guards) run as the owner,
-- which the policies do not bind. The policies' calls are named with their schema and run
-- with a fixed search path, so no function of a session stands in for them.
DO $$
DECLARE
    t text;
BEGIN
    FOREACH t IN ARRAY ARRAY['users', 'security', 'functionm', 'accinfo', 'accoptions'] LOOP
        EXECUTE format('ALTER TABLE dbo.%I ENABLE ROW LEVEL SECURITY', t);
        EXECUTE format('DROP POLICY IF EXISTS kv_read ON dbo.%I', t);
        EXECUTE format('DROP POLICY IF EXISTS kv_add ON dbo.%I', t);
        EXECUTE format('DROP POLICY IF EXISTS kv_change ON dbo.%I', t);
        EXECUTE format('CREATE POLICY kv_read ON dbo.%I FOR SELECT USING (true)', t);
        EXECUTE format('CREATE POLICY kv_add ON dbo.%I FOR INSERT WITH CHECK (true)', t);
        EXECUTE format('CREATE POLICY kv_change ON dbo.%I FOR UPDATE '
                       'USING (coalesce(dbo.kv_session_user() = ''0001'', false) OR dbo.kv_owner_session())', t);
    END LOOP;
END $$;
-- Views are read: PostgreSQL locks the tables under a view with the view's owner's rights, so
-- a role that may update or delete from a view could lock every table it reads, the protected
-- ones too. No window writes a view; the counters' view keyvalue is protected above.
DO $$
DECLARE
    v regclass;
BEGIN
    FOR v IN SELECT c.oid FROM pg_catalog.pg_class c
              WHERE c.relnamespace = 'dbo'::regnamespace AND c.relkind IN ('v', 'm') LOOP
        EXECUTE format('REVOKE INSERT, UPDATE, DELETE, TRUNCATE ON %s FROM kv_workstation', v);
    END LOOP;
END $$;
-- The cash-flow dialogs' scratch rows: a workstation changes the amounts of its own session's
-- rows (the policy of 660_cashflow.sql), the server's functions make and clear them.
REVOKE INSERT, UPDATE, DELETE ON dbo.cw_cashitemtmp FROM kv_workstation;
GRANT UPDATE (debit, credit) ON dbo.cw_cashitemtmp TO kv_workstation;
-- The batch price rows come and go with their batches (cgrkgoodsprice_update); the window sets
-- their prices only (修改, 批量设置).
REVOKE INSERT, DELETE ON dbo.cgrkgoodsprice FROM kv_workstation;
-- Every other table a workstation writes: INSERT, UPDATE of each column, and deletes through
-- delete_rows (975_rowdeletes.sql). Neither an insert nor a column's update lets a role lock the
-- table beyond ROW EXCLUSIVE, which keeps out no save, posting or run; table-level UPDATE or
-- DELETE would let it lock the table in any mode.
-- A column's UPDATE still lets a role lock the table's rows (SELECT … FOR UPDATE, FOR SHARE, FOR
-- KEY SHARE), and PostgreSQL checks those locks against the UPDATE policies: so each of these
-- tables gets row security with it, whose update policy asks for a sign-in, and a session
-- nobody signed in on holds no row the server's runs (the settlement, the fee run, booking)
-- could wait for. The sign-in is asked once per statement (the subquery), not per row; the
-- row an update leaves needs no second look (the login guard refuses an unsigned write before
-- it starts). Tables with policies of their own (the settings above, the cash-flow scratch
-- rows of each session) keep them; the owner's functions and guards, and the foreign keys'
-- checks, are not bound by policies.
SELECT kv_row_delete_grants();
REVOKE EXECUTE ON FUNCTION kv_row_delete_grants() FROM PUBLIC, kv_workstation;
-- the fee run through a day of the caller's choosing, as kv_fee_run(date) below
REVOKE EXECUTE ON FUNCTION kv_fee_run(date, boolean) FROM PUBLIC, kv_workstation;
-- No workstation signals another backend or takes an advisory lock: db/sessions.sql, which needs
-- the superuser and which db/create-accountset runs in every database (template1 too, so that a
-- set made by the program has it from the start). Said where it is missing.
DO $$
BEGIN
    IF has_function_privilege('kv_workstation', 'pg_catalog.pg_terminate_backend(integer, bigint)', 'EXECUTE')
       OR has_function_privilege('kv_workstation', 'pg_catalog.pg_advisory_lock(bigint)', 'EXECUTE')
       OR has_function_privilege('kv_workstation', 'pg_catalog.lo_create(oid)', 'EXECUTE') THEN
        RAISE WARNING '工作站登录可以结束其他会话、取得会话锁或建立大对象；请用超级用户运行db/sessions.sql（scripts/serve会运行它）';
    END IF;
END $$;
-- The workstation keeps TEMPORARY on the database (granted to PUBLIC): the import stages the
-- sheet in its temporary table temtable1. Nothing relies on taking it away: what a session
-- makes (temporary tables, pg_temp functions, triggers on them) runs with the workstation's
-- rights, and its writes meet every guard and right (985_rights.sql).
-- A workstation checks a password only through the login, which counts the failures.
REVOKE EXECUTE ON FUNCTION check_user_password(text, text) FROM PUBLIC, kv_workstation;
-- The fee run through a day of the caller's choosing is the server's own: a workstation runs
-- it through yesterday only, by the daily settlement or the fee-run window's run.
REVOKE EXECUTE ON FUNCTION kv_fee_run(date) FROM PUBLIC, kv_workstation;

-- No password in the server's log: the password functions take it as a bound parameter, and
-- the parameters of these roles' statements are not logged, not even with log_statement =
-- all or on an error. Only a superuser may change log_parameter_max_length; any login may
-- change log_parameter_max_length_on_error for itself (its sessions, its login's defaults),
-- so the program sends 0 with every connection request, checks the settings before it sends
-- a password, and the password functions answer every refusal instead of raising an error
-- (db/README.md). The client's start-up check ignores the two settings at 0.
-- The settings belong to the cluster's roles: set once by the superuser that makes the first
-- account set (or by scripts/serve); the owner, making a later set from the program, finds
-- them there and may not set them itself.
DO $$
DECLARE
    r text;
    s text;
BEGIN
    FOREACH r IN ARRAY ARRAY['kv_workstation', 'kv_owner'] LOOP
        FOREACH s IN ARRAY ARRAY['log_parameter_max_length', 'log_parameter_max_length_on_error'] LOOP
            IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_db_role_setting d
                            WHERE d.setrole = r::regrole AND d.setdatabase = 0 AND s || '=0' = ANY (d.setconfig)) THEN
                IF (SELECT rolsuper FROM pg_catalog.pg_roles WHERE rolname = current_user) THEN
                    EXECUTE format('ALTER ROLE %I SET %I = 0', r, s);
                ELSE
                    RAISE WARNING '角色%的%未设为0，密码可能写入服务器日志；请用scripts/serve或超级用户设置', r, s;
                END IF;
            END IF;
        END LOOP;
    END LOOP;
END $$;
