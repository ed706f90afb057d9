-- Operators, their passwords (salted hashes, never read back by the client) and rights.
CREATE TABLE users (
    userid    varchar(10) PRIMARY KEY,
    user_name varchar(50) NOT NULL DEFAULT '',
    deptid    varchar(20),
    cbpriceqx integer NOT NULL DEFAULT 0,
    remark    varchar(100)
);

-- Kept apart from users so that "select * from users" never carries a hash.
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

-- The operator logged in on this session, NULL when nobody is.
CREATE OR REPLACE FUNCTION kv_session_user() RETURNS text LANGUAGE sql STABLE AS $$
    SELECT s.userid
      FROM kv_session s
      JOIN pg_catalog.pg_stat_activity a ON a.pid = s.pid AND a.backend_start = s.backend_start
     WHERE s.pid = pg_backend_pid()
$$;

-- The name of the operator logged in on this session (what MAKEMAN and the like hold), NULL
-- when nobody is.
CREATE OR REPLACE FUNCTION kv_session_username() RETURNS text LANGUAGE sql STABLE AS $$
    SELECT coalesce(nullif(u.user_name, ''), u.userid) FROM users u WHERE u.userid = kv_session_user()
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
    IF NOT EXISTS (SELECT 1 FROM users WHERE userid = trim(p_userid)) THEN
        ok := false;
    ELSE
        SELECT pwhash INTO h FROM userpasswords WHERE userid = trim(p_userid);
        IF h IS NULL THEN
            ok := coalesce(p_password, '') = '';
        ELSE
            ok := h = public.crypt(coalesce(p_password, ''), h);
        END IF;
    END IF;
    RETURN NEXT;
END $$;

-- The login: the password check, and on a match the operator is recorded for this server
-- session; a mismatch forgets whoever was logged in on it.
CREATE OR REPLACE FUNCTION login_user(p_userid text, p_password text)
RETURNS TABLE (ok boolean) LANGUAGE plpgsql AS $$
BEGIN
    ok := (SELECT c.ok FROM check_user_password(p_userid, p_password) c);
    DELETE FROM kv_session WHERE pid = pg_backend_pid();
    IF ok THEN
        INSERT INTO kv_session (pid, backend_start, userid)
        SELECT pg_backend_pid(), a.backend_start, trim(p_userid)
          FROM pg_catalog.pg_stat_activity a WHERE a.pid = pg_backend_pid();
    END IF;
    RETURN NEXT;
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
    IF NOT EXISTS (SELECT 1 FROM users WHERE userid = trim(p_userid)) THEN
        ok := false;
        RETURN NEXT;
        RETURN;
    END IF;
    INSERT INTO userpasswords (userid, pwhash)
    VALUES (trim(p_userid), public.crypt(coalesce(p_password, ''), public.gen_salt('bf')))
    ON CONFLICT (userid) DO UPDATE SET pwhash = excluded.pwhash;
    ok := true;
    RETURN NEXT;
END $$;

-- Change of a password with the old one, which must match. Checking it does not log the
-- session in as that operator.
CREATE OR REPLACE FUNCTION change_user_password(p_userid text, p_old text, p_new text)
RETURNS TABLE (ok boolean) LANGUAGE plpgsql AS $$
DECLARE
    h     text;
    match boolean;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM users WHERE userid = trim(p_userid)) THEN
        ok := false;
        RETURN NEXT;
        RETURN;
    END IF;
    SELECT pwhash INTO h FROM userpasswords WHERE userid = trim(p_userid);
    match := CASE WHEN h IS NULL THEN coalesce(p_old, '') = ''
                  ELSE h = public.crypt(coalesce(p_old, ''), h) END;
    IF NOT match THEN
        ok := false;
        RETURN NEXT;
        RETURN;
    END IF;
    RETURN QUERY SELECT s.ok FROM kv_store_password(p_userid, p_new) s;
END $$;

-- Gives a new operator a rights row for every function of the catalogue (allowed).
CREATE OR REPLACE FUNCTION inserttosecurity(p_userid text)
RETURNS TABLE (issuccess integer) LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO security (userid, function_id, canaccess, control_type)
    SELECT trim(p_userid), f.function_id, 1, f.control_type
      FROM functionm f
     WHERE NOT EXISTS (SELECT 1 FROM security s
                        WHERE s.userid = trim(p_userid) AND s.function_id = f.function_id);
    issuccess := 1;
    RETURN NEXT;
END $$;

INSERT INTO users (userid, user_name, cbpriceqx, remark) VALUES ('0001', '系统管理员', 1, '超级用户');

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
