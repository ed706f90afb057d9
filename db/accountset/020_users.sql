-- Operators, their passwords (salted hashes, never read back by the client) and rights.
CREATE TABLE users (
    userid    varchar(10) PRIMARY KEY,
    user_name varchar(50) NOT NULL DEFAULT '',
    deptid    varchar(20),
    cbpriceqx integer NOT NULL DEFAULT 0,
    remark    varchar(100)
);

-- Kept apart from dbo.users so that "select * from dbo.users" never carries a hash.
CREATE TABLE userpasswords (
    userid varchar(10) PRIMARY KEY REFERENCES users (userid) ON DELETE CASCADE ON UPDATE CASCADE,
    pwhash text NOT NULL
);

CREATE TABLE functionm (
    function_id         varchar(10) PRIMARY KEY,
    parent_function_id  varchar(10),
    program_name        varchar(20) NOT NULL DEFAULT 'KELVORA',
    function_desc       varchar(100),
    control_owner       varchar(60),
    control_name        varchar(60),
    control_desc        varchar(100),
    control_type        varchar(1),
    flag_shortcut       boolean NOT NULL DEFAULT false,
    shortcut_form_name  varchar(60),
    shortcut_caption    varchar(60),
    shortcut_hint       varchar(100),
    shortcut_image      bytea,
    needbusinesscontrol boolean NOT NULL DEFAULT false,
    businesscontroltype integer
);
CREATE INDEX functionm_owner ON functionm (control_owner, program_name);

CREATE TABLE security (
    userid       varchar(10) NOT NULL REFERENCES users (userid) ON DELETE CASCADE ON UPDATE CASCADE,
    function_id  varchar(10) NOT NULL REFERENCES functionm (function_id) ON DELETE CASCADE,
    canaccess    integer NOT NULL DEFAULT 1,
    control_type varchar(1),
    PRIMARY KEY (userid, function_id)
);

-- Who is logged in on which server session. Only the login function writes it (the
-- workstation role may not even read it); a row counts only while its backend is the one that
-- logged in (a reused process id does not inherit it), and the next login removes it once
-- that backend has ended. token: drawn by the session that wrote the row (see kv_session_user).
CREATE SEQUENCE kv_session_token;
CREATE TABLE kv_session (
    pid           integer NOT NULL,
    backend_start timestamptz NOT NULL,
    userid        varchar(10) NOT NULL,
    logintime     timestamptz NOT NULL DEFAULT now(),
    token         bigint DEFAULT nextval('kv_session_token'),
    PRIMARY KEY (pid, backend_start)
);

-- The operator logged in on this session, NULL when nobody is. The row of this backend's
-- process id counts when this session drew its token: currval is the session's own, only the
-- owner may draw from the sequence (the login does, by the column's default), and no value is
-- drawn twice, so a later backend with the same process id never matches (it has drawn none,
-- or another). A row the owner wrote for the session from elsewhere (administrative tools)
-- holds another session's token and counts while the backend's start matches; that look-up
-- reads every backend's activity and is kept off the login's path.
CREATE OR REPLACE FUNCTION kv_session_user() RETURNS text LANGUAGE plpgsql STABLE AS $$
DECLARE
    u     text;
    t     bigint;
    start timestamptz;
BEGIN
    SELECT s.userid, s.token, s.backend_start INTO u, t, start
      FROM dbo.kv_session s WHERE s.pid = pg_catalog.pg_backend_pid();
    IF u IS NULL THEN
        RETURN NULL;
    END IF;
    BEGIN
        IF t = pg_catalog.currval('dbo.kv_session_token') THEN
            RETURN u;
        END IF;
    EXCEPTION WHEN object_not_in_prerequisite_state THEN
        -- this session has drawn no token
    END;
    IF EXISTS (SELECT 1 FROM pg_catalog.pg_stat_get_activity(pg_catalog.pg_backend_pid()) a
                WHERE a.backend_start = start) THEN
        RETURN u;
    END IF;
    RETURN NULL;
END $$;

-- True for the account set's owner (and the cluster's superuser), i.e. the set-up scripts and
-- the administrative commands; session_user, so that no server function lends it. The owner
-- is the role kv_owner, which owns every object (990_roles.sql); named, the test needs no
-- catalogue look-up and is inlined where it is used.
CREATE OR REPLACE FUNCTION kv_owner_session() RETURNS boolean LANGUAGE sql STABLE AS $$
    SELECT pg_catalog.pg_has_role(session_user, 'kv_owner', 'MEMBER')
$$;

-- True in the administrator's session: operator 0001 logged in, or the owner.
CREATE OR REPLACE FUNCTION kv_admin_session() RETURNS boolean LANGUAGE sql STABLE AS $$
    SELECT coalesce(kv_session_user() = '0001', false) OR kv_owner_session()
$$;

-- Refuses a session nobody logged in on, the owner's sessions (set-up scripts, administrative
-- commands) aside: no change and no key drawn without a login.
CREATE OR REPLACE FUNCTION kv_require_login() RETURNS void LANGUAGE plpgsql STABLE AS $$
BEGIN
    IF NOT dbo.kv_owner_session() AND dbo.kv_session_user() IS NULL THEN
        RAISE EXCEPTION '尚未登录，不能修改数据，请先登录' USING ERRCODE = '42501';
    END IF;
END $$;

-- True when the password matches the stored hash. A user without a stored hash has the
-- empty password.
CREATE OR REPLACE FUNCTION check_user_password(p_userid text, p_password text)
RETURNS TABLE (ok boolean) LANGUAGE plpgsql STABLE AS $$
DECLARE
    h text;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM dbo.users WHERE userid = trim(p_userid)) THEN
        ok := false;
    ELSE
        SELECT pwhash INTO h FROM dbo.userpasswords WHERE userid = trim(p_userid);
        IF h IS NULL THEN
            ok := coalesce(p_password, '') = '';
        ELSE
            ok := h = public.crypt(coalesce(p_password, ''), h);
        END IF;
    END IF;
    RETURN NEXT;
END $$;

-- Failed password tries per operator: after kv_login_limit() failures in a row every further
-- try waits a pause that doubles with each failure (accoptions LOGINPAUSE seconds, 30 unless
-- set, at most an hour); a match clears the count. The count, the time of the last try
-- (milliseconds since 2020) and the number of matches live in three sequences of the
-- operator's own, made with the operator: a sequence keeps what it was set to when the
-- caller's transaction rolls back (a session cannot undo its tries), and nextval and setval
-- never wait for another session, so no lock anybody holds keeps a login waiting.
-- The sequences are unlogged: a crash of the server (any server process killed, or an
-- immediate stop) brings them back to their start, no tries counted, while a clean stop keeps
-- them. A logged sequence would come back from its log, which runs 32 values ahead of a count
-- and may lack the clearing of the last match: a count past the limit, and a pause for
-- operators who typed no wrong password. Losing failures at a crash is the safe side: a
-- workstation cannot crash the server.
CREATE OR REPLACE FUNCTION kv_login_limit() RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT 5 $$;

-- How long after the last counted try the count may still hold tries being checked (a check
-- takes milliseconds): until then a count past the limit is not yet taken for a pause.
CREATE OR REPLACE FUNCTION kv_login_settle() RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT 2000 $$;

CREATE OR REPLACE FUNCTION kv_login_seq(p_userid text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
    SELECT 'kv_login_' || md5(trim(coalesce(p_userid, '')))
$$;
CREATE OR REPLACE FUNCTION kv_login_clock(p_userid text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
    SELECT 'kv_login_t_' || md5(trim(coalesce(p_userid, '')))
$$;
CREATE OR REPLACE FUNCTION kv_login_matches(p_userid text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
    SELECT 'kv_login_k_' || md5(trim(coalesce(p_userid, '')))
$$;

CREATE OR REPLACE FUNCTION kv_login_seq_make(p_userid text) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    s text;
BEGIN
    FOREACH s IN ARRAY ARRAY[dbo.kv_login_seq(p_userid), dbo.kv_login_clock(p_userid), dbo.kv_login_matches(p_userid)] LOOP
        EXECUTE format('CREATE UNLOGGED SEQUENCE IF NOT EXISTS dbo.%I MINVALUE 0 START 1', s);
        EXECUTE format('REVOKE ALL ON SEQUENCE dbo.%I FROM PUBLIC, kv_workstation', s);
    END LOOP;
END $$;

-- Runs with the owner's rights: the administrator's workstation adds operators. A new
-- operator has the empty password until one is set, as a stored hash like any other, so that
-- the login reads nothing but the password table.
CREATE OR REPLACE FUNCTION kv_users_login_seq() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$
BEGIN
    PERFORM dbo.kv_login_seq_make(new.userid);
    IF TG_OP = 'INSERT' THEN
        INSERT INTO dbo.userpasswords (userid, pwhash) VALUES (new.userid, public.crypt('', public.gen_salt('bf')))
        ON CONFLICT (userid) DO NOTHING;
    END IF;
    RETURN NULL;
END $$;
CREATE TRIGGER kv_users_login_seq AFTER INSERT OR UPDATE OF userid ON users
    FOR EACH ROW EXECUTE FUNCTION kv_users_login_seq();

-- Why the password functions take no password at all, or NULL: a user id longer than the
-- column or a password longer than the client sets (at most 20 characters; bcrypt reads 72
-- bytes) is refused before any other work, so a huge argument costs the server nothing; and
-- a session whose settings would put the password into the server's log (the values of a
-- failing call's parameters, any session may ask for them; the plans with the values in) is
-- refused before the password is used. Every refusal is an answer, never an error: an error
-- would carry the call's parameters into the log and its context wherever a session asked.
CREATE OR REPLACE FUNCTION kv_password_refusal(p_userid text, p_password text) RETURNS text LANGUAGE plpgsql STABLE AS $$
BEGIN
    IF octet_length(p_userid) > 64 OR char_length(trim(p_userid)) > 10 THEN
        RETURN '操作员代码不能超过10个字符';
    END IF;
    IF octet_length(p_password) > 1024 OR char_length(p_password) > 256 THEN
        RETURN '密码不能超过256个字符';
    END IF;
    IF pg_catalog.current_setting('log_parameter_max_length_on_error') <> '0'
       OR pg_catalog.current_setting('debug_print_plan') <> 'off' THEN
        RETURN '数据库会话的日志设置会把密码写入服务器日志，密码没有使用；请系统管理员检查工作站登录的会话设置';
    END IF;
    RETURN NULL;
END $$;

-- The pause after the allowed failures (LOGINPAUSE seconds, 30 unless set): any workstation
-- may lock the options table, so the option is read without waiting, and a locked or
-- unreadable option leaves the 30 seconds.
CREATE OR REPLACE FUNCTION kv_login_pause_option() RETURNS numeric LANGUAGE plpgsql SET lock_timeout = '1ms' AS $$
BEGIN
    RETURN coalesce((SELECT nullif(trim(o.optionvalue), '')::numeric FROM dbo.accoptions o
                      WHERE upper(o.optionname) = 'LOGINPAUSE'), 30);
EXCEPTION WHEN others THEN
    RETURN 30;
END $$;

-- Milliseconds an operator with this many failures waits after the last try.
CREATE OR REPLACE FUNCTION kv_login_pause(p_fails bigint) RETURNS bigint LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN p_fails < dbo.kv_login_limit() THEN 0
                ELSE (least(dbo.kv_login_pause_option() * power(2::numeric, least(p_fails - dbo.kv_login_limit(), 20)), 3600)
                      * 1000)::bigint END
$$;

-- The clock of the tries: milliseconds since 2020.
CREATE OR REPLACE FUNCTION kv_login_ms() RETURNS bigint LANGUAGE sql VOLATILE AS $$
    SELECT floor(extract(epoch FROM pg_catalog.clock_timestamp() - timestamptz '2020-01-01 00:00:00+00') * 1000)::bigint
$$;

-- The password try of login and password change. Refused at once (an answer with the reason)
-- for overlong arguments, a session that would log the password, in a read-only transaction,
-- and while the operator's pause runs (the password is then not even looked at). Otherwise
-- the try is counted as a failure first, then the password is checked, and a match clears
-- the count: a caller whose transaction fails after the check has still spent a try. The
-- check takes the same statements and time whatever the password (an unknown operator is
-- checked against a stand-in hash), so only the answer tells a match.
-- Tries of one operator at once each take the next number of the count; past the allowed
-- failures only the one whose number follows the count it read is checked at once. Counted
-- tries still being checked look like failures, so a try that finds the count past the limit
-- waits (polling, no lock) until a match clears it or the last counted try of the operator is
-- kv_login_settle() old (ten seconds at most):
-- concurrent right passwords all go through, and only failures that stay pause the operator.
-- Unknown operators leave no record.
DROP FUNCTION IF EXISTS kv_password_try(text, text);
CREATE OR REPLACE FUNCTION kv_password_try(p_userid text, p_password text, OUT ok boolean, OUT refusal text)
LANGUAGE plpgsql AS $$
DECLARE
    u       text;
    h       text;
    known   boolean;
    fseq    regclass;
    tseq    regclass;
    kseq    regclass;
    began   bigint := dbo.kv_login_ms();
    now_ms  bigint;
    fails   bigint;
    last    bigint;
    wait    bigint;
    matches bigint;
    n       bigint;
    probe   text;
BEGIN
    ok := false;
    refusal := dbo.kv_password_refusal(p_userid, p_password);
    IF refusal IS NULL AND pg_catalog.current_setting('transaction_read_only') = 'on' THEN
        refusal := '只读事务中不能登录';
    END IF;
    IF refusal IS NOT NULL THEN
        RETURN;
    END IF;
    u := trim(coalesce(p_userid, ''));
    SELECT p.pwhash INTO h FROM dbo.userpasswords p WHERE p.userid = u;
    known := FOUND;
    IF known THEN
        fseq := to_regclass('dbo.' || dbo.kv_login_seq(u));
        tseq := to_regclass('dbo.' || dbo.kv_login_clock(u));
        kseq := to_regclass('dbo.' || dbo.kv_login_matches(u));
        IF fseq IS NULL OR tseq IS NULL OR kseq IS NULL THEN
            BEGIN
                PERFORM dbo.kv_login_seq_make(u);
            EXCEPTION WHEN unique_violation OR duplicate_table THEN
                NULL;   -- another try made them at the same moment
            END;
            fseq := to_regclass('dbo.' || dbo.kv_login_seq(u));
            tseq := to_regclass('dbo.' || dbo.kv_login_clock(u));
            kseq := to_regclass('dbo.' || dbo.kv_login_matches(u));
        END IF;
        <<claim>>
        LOOP
            -- the matches first, then the count, then the time: a try that counted a failure
            -- set the time before
            now_ms := dbo.kv_login_ms();
            matches := coalesce(pg_catalog.pg_sequence_last_value(kseq), 0);
            fails := coalesce(pg_catalog.pg_sequence_last_value(fseq), 0);
            last := coalesce(pg_catalog.pg_sequence_last_value(tseq), 0);
            wait := last + dbo.kv_login_pause(fails) - now_ms;
            IF wait <= 0 THEN
                PERFORM pg_catalog.setval(tseq, now_ms);
                n := pg_catalog.nextval(fseq);
                EXIT claim WHEN n <= dbo.kv_login_limit() OR n = fails + 1;
                -- others counted since the count was read
                fails := n;
                last := now_ms;
            END IF;
            -- Past the limit. Tries counted a moment ago may still be checking, and a match
            -- among them clears the count: wait for one while they may (a further try counted
            -- meanwhile extends the wait).
            LOOP
                IF coalesce(pg_catalog.pg_sequence_last_value(kseq), 0) <> matches THEN
                    CONTINUE claim;
                END IF;
                last := greatest(last, coalesce(pg_catalog.pg_sequence_last_value(tseq), 0));
                EXIT WHEN dbo.kv_login_ms() - last >= dbo.kv_login_settle()
                       OR dbo.kv_login_ms() - began >= 5 * dbo.kv_login_settle();
                PERFORM pg_catalog.pg_sleep(0.01);
            END LOOP;
            wait := last + dbo.kv_login_pause(fails) - dbo.kv_login_ms();
            IF wait > 0 OR dbo.kv_login_ms() - began >= 5 * dbo.kv_login_settle() THEN
                refusal := format('操作员%s的密码已连续输错%s次，请%s秒后再试', u, fails, greatest(ceil(wait / 1000.0)::integer, 1));
                RETURN;
            END IF;
            -- the pause ran out meanwhile
        END LOOP;
    END IF;
    -- from here the same statements whatever the password
    probe := public.crypt(coalesce(p_password, ''), coalesce(h, '$2a$06$yQx2i4MVkeIcLjIvDaN3su.AtAZuWF3VQ36pzKCqiFAriMRv3XGoS'));
    ok := coalesce(known AND probe = h, false);
    PERFORM pg_catalog.setval(fseq, 0) WHERE ok;
    PERFORM pg_catalog.nextval(kseq) WHERE ok;
END $$;

-- The login: the password try, and on a match the operator is recorded for this server
-- session; a mismatch forgets whoever was logged in on it, a refusal (the reason in
-- refusal) changes nothing. The only way a workstation checks a password
-- (check_user_password itself is not granted to it). Match and mismatch run the same
-- statements. The records of server processes that ended go with any login: kv_session
-- holds no more rows than there are sessions (rows another login is removing are left to it).
DROP FUNCTION IF EXISTS login_user(text, text);
CREATE OR REPLACE FUNCTION login_user(p_userid text, p_password text)
RETURNS TABLE (ok boolean, refusal text) LANGUAGE plpgsql AS $$
DECLARE
    t record;
BEGIN
    SELECT * INTO t FROM dbo.kv_password_try(p_userid, p_password);
    ok := t.ok;
    refusal := t.refusal;
    IF refusal IS NULL THEN
        DELETE FROM dbo.kv_session WHERE pid = pg_catalog.pg_backend_pid();
        INSERT INTO dbo.kv_session (pid, backend_start, userid)
        SELECT pg_catalog.pg_backend_pid(), a.backend_start, trim(p_userid)
          FROM pg_catalog.pg_stat_get_activity(pg_catalog.pg_backend_pid()) a
         WHERE ok;
        -- a process the owner cannot see into (no start time) counts as alive
        DELETE FROM dbo.kv_session s
         WHERE (s.pid, s.backend_start) IN (
               SELECT k.pid, k.backend_start FROM dbo.kv_session k
                WHERE NOT EXISTS (SELECT 1 FROM pg_catalog.pg_stat_get_activity(NULL) a
                                   WHERE a.pid = k.pid AND (a.backend_start = k.backend_start OR a.backend_start IS NULL))
                  FOR UPDATE SKIP LOCKED);
    END IF;
    RETURN NEXT;
END $$;

-- The name of the operator acting in this session, for the rows a server function records
-- (booker, maker): the logged-in operator's; the owner's sessions (set-up scripts,
-- administrative commands) may name one. Anybody else must log in first.
CREATE OR REPLACE FUNCTION kv_operator_name(p_given text DEFAULT NULL) RETURNS text LANGUAGE plpgsql STABLE AS $$
DECLARE
    u text := dbo.kv_session_user();
BEGIN
    IF u IS NOT NULL THEN
        RETURN (SELECT coalesce(nullif(trim(user_name), ''), userid) FROM dbo.users WHERE userid = u);
    ELSIF dbo.kv_owner_session() THEN
        RETURN p_given;
    END IF;
    RAISE EXCEPTION '尚未登录，不能修改数据，请先登录' USING ERRCODE = '42501';
END $$;

-- Stores a new salted hash without asking for the old password: only in the administrator's
-- session. Answers false for an unknown user; a refusal carries its reason.
DROP FUNCTION IF EXISTS set_user_password(text, text);
CREATE OR REPLACE FUNCTION set_user_password(p_userid text, p_password text)
RETURNS TABLE (ok boolean, refusal text) LANGUAGE plpgsql AS $$
BEGIN
    IF NOT kv_admin_session() THEN
        ok := false;
        refusal := '只有系统管理员才能设置操作员密码';
        RETURN NEXT;
        RETURN;
    END IF;
    RETURN QUERY SELECT s.ok, s.refusal FROM kv_store_password(p_userid, p_password) s;
END $$;

DROP FUNCTION IF EXISTS kv_store_password(text, text);
CREATE OR REPLACE FUNCTION kv_store_password(p_userid text, p_password text)
RETURNS TABLE (ok boolean, refusal text) LANGUAGE plpgsql AS $$
BEGIN
    ok := false;
    refusal := dbo.kv_password_refusal(p_userid, p_password);
    IF refusal IS NULL AND pg_catalog.current_setting('transaction_read_only') = 'on' THEN
        refusal := '只读事务中不能修改密码';
    END IF;
    IF refusal IS NULL AND EXISTS (SELECT 1 FROM dbo.users WHERE userid = trim(p_userid)) THEN
        INSERT INTO dbo.userpasswords (userid, pwhash)
        VALUES (trim(p_userid), public.crypt(coalesce(p_password, ''), public.gen_salt('bf')))
        ON CONFLICT (userid) DO UPDATE SET pwhash = excluded.pwhash;
        ok := true;
    END IF;
    RETURN NEXT;
END $$;

-- Change of a password with the old one, which must match, in a session somebody logged in on
-- (like every change). Checking it does not log the session in as that operator. The new
-- hash is made before the check, so match and mismatch take the same time.
DROP FUNCTION IF EXISTS change_user_password(text, text, text);
CREATE OR REPLACE FUNCTION change_user_password(p_userid text, p_old text, p_new text)
RETURNS TABLE (ok boolean, refusal text) LANGUAGE plpgsql AS $$
DECLARE
    hash text;
    t    record;
BEGIN
    ok := false;
    refusal := dbo.kv_password_refusal(p_userid, p_new);
    IF refusal IS NULL AND NOT dbo.kv_owner_session() AND dbo.kv_session_user() IS NULL THEN
        refusal := '尚未登录，不能修改数据，请先登录';
    END IF;
    IF refusal IS NULL THEN
        hash := public.crypt(coalesce(p_new, ''), public.gen_salt('bf'));
        -- the password row first: a new password the administrator is setting meanwhile is
        -- waited for and then the one the old password must match
        IF pg_catalog.current_setting('transaction_read_only') = 'off' THEN
            PERFORM 1 FROM dbo.userpasswords p WHERE p.userid = trim(coalesce(p_userid, '')) FOR UPDATE;
        END IF;
        SELECT * INTO t FROM dbo.kv_password_try(p_userid, p_old);
        ok := t.ok;
        refusal := t.refusal;
        UPDATE dbo.userpasswords SET pwhash = hash WHERE userid = trim(p_userid) AND ok;
    END IF;
    RETURN NEXT;
END $$;

-- Gives a new operator a rights row for every function of the catalogue (allowed).
CREATE OR REPLACE FUNCTION inserttosecurity(p_userid text)
RETURNS TABLE (issuccess integer) LANGUAGE plpgsql AS $$
BEGIN
    -- (another workstation may have deleted the operator the window still lists)
    IF NOT EXISTS (SELECT 1 FROM dbo.users WHERE userid = trim(p_userid)) THEN
        RAISE EXCEPTION '%', format('操作员“%s”不存在，可能已被删除，请刷新后再试', left(coalesce(p_userid, ''), 20))
              USING ERRCODE = 'P0001';
    END IF;
    INSERT INTO dbo.security (userid, function_id, canaccess, control_type)
    SELECT trim(p_userid), f.function_id, 1, f.control_type
      FROM dbo.functionm f
     WHERE NOT EXISTS (SELECT 1 FROM dbo.security s
                        WHERE s.userid = trim(p_userid) AND s.function_id = f.function_id);
    issuccess := 1;
    RETURN NEXT;
END $$;

INSERT INTO dbo.users (userid, user_name, cbpriceqx, remark) VALUES ('0001', '系统管理员', 1, '超级用户');

-- The administrator cannot be deleted.
CREATE OR REPLACE FUNCTION users_keep_admin() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF old.userid = '0001' THEN
        RAISE EXCEPTION '0001超级用户不能删除';
    END IF;
    RETURN old;
END $$;
CREATE TRIGGER users_keep_admin BEFORE DELETE ON users FOR EACH ROW EXECUTE FUNCTION users_keep_admin();

-- Operators, their rights and the rights catalogue change only in the administrator's session.
CREATE OR REPLACE FUNCTION kv_rights_guard() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF NOT kv_admin_session() THEN
        RAISE EXCEPTION '只有系统管理员才能修改操作员和权限' USING ERRCODE = '42501';
    END IF;
    RETURN NULL;
END $$;
CREATE TRIGGER kv_rights_guard BEFORE INSERT OR UPDATE OR DELETE OR TRUNCATE ON users
    FOR EACH STATEMENT EXECUTE FUNCTION kv_rights_guard();
CREATE TRIGGER kv_rights_guard BEFORE INSERT OR UPDATE OR DELETE OR TRUNCATE ON security
    FOR EACH STATEMENT EXECUTE FUNCTION kv_rights_guard();
CREATE TRIGGER kv_rights_guard BEFORE INSERT OR UPDATE OR DELETE OR TRUNCATE ON functionm
    FOR EACH STATEMENT EXECUTE FUNCTION kv_rights_guard();

-- A change of an operator's rights locks his row FOR UPDATE before it is made: it waits for
-- every open transaction that checked his rights (they hold the row FOR KEY SHARE,
-- kv_right_refusal), and a check begun meanwhile waits for it and then reads the new rights.
-- So no transaction goes on writing under a right withdrawn and committed before it.
CREATE OR REPLACE FUNCTION kv_rights_lock() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'TRUNCATE' THEN
        PERFORM 1 FROM dbo.users ORDER BY userid FOR UPDATE;
        RETURN NULL;
    END IF;
    PERFORM 1 FROM dbo.users
      WHERE userid IN (CASE WHEN TG_OP <> 'INSERT' THEN old.userid END, CASE WHEN TG_OP <> 'DELETE' THEN new.userid END)
      ORDER BY userid FOR UPDATE;
    RETURN CASE WHEN TG_OP = 'DELETE' THEN old ELSE new END;
END $$;
CREATE TRIGGER kv_rights_lock BEFORE INSERT OR UPDATE OR DELETE ON security
    FOR EACH ROW EXECUTE FUNCTION kv_rights_lock();
CREATE TRIGGER kv_rights_lock_all BEFORE TRUNCATE ON security
    FOR EACH STATEMENT EXECUTE FUNCTION kv_rights_lock();

-- Deleting an operator (用户资料's 删除, with his rights and password) or a row of the rights
-- catalogue (功能编码维护): a workstation may not delete from these tables itself, since a role
-- that may delete from a table may lock all of it (990_roles.sql). The administrator's, as any
-- change of them (kv_rights_guard), with the window's delete right for an operator. A row
-- already gone is what was asked.
CREATE OR REPLACE FUNCTION delete_operator(p_userid text) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    PERFORM kv_require_right('delete', 'users');
    DELETE FROM dbo.users WHERE userid = p_userid;
END $$;

CREATE OR REPLACE FUNCTION delete_catalogue_row(p_function_id text) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    PERFORM kv_require_login();
    DELETE FROM dbo.functionm WHERE function_id = p_function_id;
END $$;
