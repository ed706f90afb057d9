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

-- True when the password matches the stored hash. A user without a stored hash has the
-- empty password.
CREATE OR REPLACE FUNCTION check_user_password(p_userid text, p_password text)
RETURNS TABLE (ok boolean) LANGUAGE plpgsql STABLE AS $$
DECLARE
    h text;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM users WHERE userid = trim(p_userid)) THEN
        ok := false;
        RETURN NEXT;
        RETURN;
    END IF;
    SELECT pwhash INTO h FROM userpasswords WHERE userid = trim(p_userid);
    IF h IS NULL THEN
        ok := coalesce(p_password, '') = '';
    ELSE
        ok := h = public.crypt(coalesce(p_password, ''), h);
    END IF;
    RETURN NEXT;
END $$;

-- Stores a new salted hash for the user; answers false for an unknown user.
CREATE OR REPLACE FUNCTION set_user_password(p_userid text, p_password text)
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

-- Change of one's own password: the old one must match.
CREATE OR REPLACE FUNCTION change_user_password(p_userid text, p_old text, p_new text)
RETURNS TABLE (ok boolean) LANGUAGE plpgsql AS $$
BEGIN
    IF NOT (SELECT c.ok FROM check_user_password(p_userid, p_old) c) THEN
        ok := false;
        RETURN NEXT;
        RETURN;
    END IF;
    RETURN QUERY SELECT s.ok FROM set_user_password(p_userid, p_new) s;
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
