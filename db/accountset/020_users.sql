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
-- logged in (a reused process id does not inherit it).
CREATE TABLE kv_session (
    pid           integer PRIMARY KEY,
    backend_start timestamptz NOT NULL,
    userid        varchar(10) NOT NULL,
    logintime     timestamptz NOT NULL DEFAULT now()
);

-- The operator logged in on this session, NULL when nobody is. Reads this backend's own
-- activity row only (the guard on every table asks it once per statement).
CREATE OR REPLACE FUNCTION kv_session_user() RETURNS text LANGUAGE sql STABLE AS $$
    SELECT s.userid
      FROM dbo.kv_session s
      JOIN pg_catalog.pg_stat_get_activity(pg_catalog.pg_backend_pid()) a
        ON a.pid = s.pid AND a.backend_start = s.backend_start
     WHERE s.pid = pg_catalog.pg_backend_pid()
$$;

-- True for the account set's owner (and the cluster's superuser), i.e. the set-up scripts and
-- the administrative commands; session_user, so that no server function lends it.
CREATE OR REPLACE FUNCTION kv_owner_session() RETURNS boolean LANGUAGE sql STABLE AS $$
    SELECT pg_has_role(session_user, n.nspowner, 'MEMBER')
      FROM pg_catalog.pg_namespace n WHERE n.nspname = 'dbo'
$$;

-- True in the administrator's session: operator 0001 logged in, or the owner.
CREATE OR REPLACE FUNCTION kv_admin_session() RETURNS boolean LANGUAGE sql STABLE AS $$
    SELECT coalesce(kv_session_user() = '0001', false) OR kv_owner_session()
$$;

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
-- set, at most an hour); a match clears the count. The count lives in a sequence of the
-- operator's own (value: failures * 2^41 + the last failure's millisecond since 2020), as a sequence
-- keeps what it was set to when the caller's transaction rolls back: a session cannot undo
-- its failures. The sequence is made with the operator.
CREATE OR REPLACE FUNCTION kv_login_limit() RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT 5 $$;

CREATE OR REPLACE FUNCTION kv_login_seq(p_userid text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
    SELECT 'kv_login_' || md5(trim(coalesce(p_userid, '')))
$$;

CREATE OR REPLACE FUNCTION kv_login_seq_make(p_userid text) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    EXECUTE format('CREATE SEQUENCE IF NOT EXISTS dbo.%I MINVALUE 0 START 0', dbo.kv_login_seq(p_userid));
    EXECUTE format('REVOKE ALL ON SEQUENCE dbo.%I FROM PUBLIC, kv_workstation', dbo.kv_login_seq(p_userid));
END $$;

-- Runs with the owner's rights: the administrator's workstation adds operators.
CREATE OR REPLACE FUNCTION kv_users_login_seq() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$
BEGIN
    PERFORM dbo.kv_login_seq_make(new.userid);
    RETURN NULL;
END $$;
CREATE TRIGGER kv_users_login_seq AFTER INSERT OR UPDATE OF userid ON users
    FOR EACH ROW EXECUTE FUNCTION kv_users_login_seq();

-- The password try of login and password change: refused while the operator's pause runs
-- (the password is then not even looked at), a failure counted, a match clears the count.
-- Unknown operators answer false and leave no record.
CREATE OR REPLACE FUNCTION kv_password_try(p_userid text, p_password text) RETURNS boolean LANGUAGE plpgsql AS $$
DECLARE
    u      text := trim(coalesce(p_userid, ''));
    seq    text := 'dbo.' || dbo.kv_login_seq(u);
    -- milliseconds since 2020: 41 bits last until 2089, the failures take the bits above
    now_ms bigint := floor(extract(epoch FROM clock_timestamp() - timestamptz '2020-01-01 00:00:00+00') * 1000)::bigint;
    state  bigint;
    fails  bigint;
    pause  bigint;
    ok     boolean;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM dbo.users WHERE userid = u) THEN
        RETURN false;
    END IF;
    IF to_regclass(seq) IS NULL THEN
        PERFORM dbo.kv_login_seq_make(u);
    END IF;
    -- one try at a time per operator, so parallel guesses queue behind the count
    PERFORM pg_advisory_xact_lock(hashtext('kv.login.' || u));
    EXECUTE format('SELECT last_value FROM %s', seq) INTO state;
    fails := state >> 41;
    IF fails >= dbo.kv_login_limit() THEN
        pause := (least(coalesce((SELECT nullif(trim(o.optionvalue), '')::numeric FROM dbo.accoptions o
                                   WHERE upper(o.optionname) = 'LOGINPAUSE'), 30)
                        * power(2::numeric, least(fails - dbo.kv_login_limit(), 20)), 3600) * 1000)::bigint;
        IF now_ms < (state & 2199023255551) + pause THEN
            RAISE EXCEPTION '操作员%的密码已连续输错%次，请%秒后再试', u, fails,
                  ceil(((state & 2199023255551) + pause - now_ms) / 1000.0)::integer
                  USING ERRCODE = '28P01';
        END IF;
    END IF;
    ok := (SELECT c.ok FROM dbo.check_user_password(u, p_password) c);
    IF ok THEN
        IF state <> 0 THEN
            PERFORM setval(seq, 0);
        END IF;
    ELSE
        PERFORM setval(seq, (least(fails + 1, 1000000) << 41) + now_ms);
    END IF;
    RETURN ok;
END $$;

-- The login: the password try, and on a match the operator is recorded for this server
-- session; a mismatch forgets whoever was logged in on it. The only way a workstation checks
-- a password (check_user_password itself is not granted to it).
CREATE OR REPLACE FUNCTION login_user(p_userid text, p_password text)
RETURNS TABLE (ok boolean) LANGUAGE plpgsql AS $$
BEGIN
    ok := dbo.kv_password_try(p_userid, p_password);
    DELETE FROM dbo.kv_session WHERE pid = pg_backend_pid();
    IF ok THEN
        INSERT INTO dbo.kv_session (pid, backend_start, userid)
        SELECT pg_backend_pid(), a.backend_start, trim(p_userid)
          FROM pg_catalog.pg_stat_get_activity(pg_backend_pid()) a;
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
-- session. Answers false for an unknown user.
CREATE OR REPLACE FUNCTION set_user_password(p_userid text, p_password text)
RETURNS TABLE (ok boolean) LANGUAGE plpgsql AS $$
BEGIN
    IF NOT kv_admin_session() THEN
        RAISE EXCEPTION '只有系统管理员才能设置操作员密码' USING ERRCODE = '42501';
    END IF;
    RETURN QUERY SELECT s.ok FROM kv_store_password(p_userid, p_password) s;
END $$;

CREATE OR REPLACE FUNCTION kv_store_password(p_userid text, p_password text)
RETURNS TABLE (ok boolean) LANGUAGE plpgsql AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM dbo.users WHERE userid = trim(p_userid)) THEN
        ok := false;
        RETURN NEXT;
        RETURN;
    END IF;
    INSERT INTO dbo.userpasswords (userid, pwhash)
    VALUES (trim(p_userid), public.crypt(coalesce(p_password, ''), public.gen_salt('bf')))
    ON CONFLICT (userid) DO UPDATE SET pwhash = excluded.pwhash;
    ok := true;
    RETURN NEXT;
END $$;

-- Change of a password with the old one, which must match. Checking it does not log the
-- session in as that operator.
CREATE OR REPLACE FUNCTION change_user_password(p_userid text, p_old text, p_new text)
RETURNS TABLE (ok boolean) LANGUAGE plpgsql AS $$
BEGIN
    IF NOT dbo.kv_password_try(p_userid, p_old) THEN
        ok := false;
        RETURN NEXT;
        RETURN;
    END IF;
    RETURN QUERY SELECT s.ok FROM dbo.kv_store_password(p_userid, p_new) s;
END $$;

-- Gives a new operator a rights row for every function of the catalogue (allowed).
CREATE OR REPLACE FUNCTION inserttosecurity(p_userid text)
RETURNS TABLE (issuccess integer) LANGUAGE plpgsql AS $$
BEGIN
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
