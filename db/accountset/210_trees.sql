-- Tree code tables: goods types, areas, income and expense categories. LCODE is the node's
-- four-digit code, PREVNO its parent ("0000" = top), GOODSNOJS the path code (ancestors' codes
-- from the top down followed by the node's own), written by the tree maintenance.

CREATE TABLE goodstype (
    lcode       varchar(20) PRIMARY KEY,
    name        varchar(50) NOT NULL DEFAULT '',
    prevno      varchar(20) NOT NULL DEFAULT '0000',
    goodsnojs   varchar(50),
    remark      varchar(100),
    flag_modify integer NOT NULL DEFAULT 0,
    flag_active integer NOT NULL DEFAULT 0
);
CREATE TABLE area     (LIKE goodstype INCLUDING ALL);
CREATE TABLE intype   (LIKE goodstype INCLUDING ALL);
CREATE TABLE outtype  (LIKE goodstype INCLUDING ALL);

-- Every pair of an area and an area at or above it (self_no lies under indirect_no); the
-- client and vendor lists filter by area through it.
CREATE TABLE areatree (
    indirect_no varchar(20) NOT NULL,
    self_no     varchar(20) NOT NULL,
    PRIMARY KEY (indirect_no, self_no)
);

-- Goods types of the goods master, in their own code space: "00" is the top type, a child's
-- code starts with its parent's code and a dot.
CREATE TABLE goodstypenew (
    lcode    varchar(50) PRIMARY KEY,
    name     varchar(50) NOT NULL DEFAULT '',
    prevno   varchar(50),
    fullname varchar(200)
);
INSERT INTO dbo.goodstypenew (lcode, name, prevno, fullname) VALUES ('00', '全部货品', '', '全部货品');

-- The parent is derived from the code when not given, and the full name follows the parent's.
CREATE OR REPLACE FUNCTION goodstypenew_fill() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    pfull text;
BEGIN
    IF new.lcode = '00' THEN
        new.prevno := '';
        new.fullname := new.name;
        RETURN new;
    END IF;
    IF coalesce(trim(new.prevno), '') = '' THEN
        new.prevno := CASE WHEN position('.' IN rtrim(new.lcode, '.')) > 0
                           THEN regexp_replace(rtrim(new.lcode, '.'), '[.][^.]*$', '')
                           ELSE '00' END;
    END IF;
    SELECT fullname INTO pfull FROM dbo.goodstypenew WHERE lcode = new.prevno AND lcode <> '00';
    pfull := CASE WHEN pfull IS NULL THEN new.name ELSE pfull || '-' || new.name END;
    IF char_length(pfull) > 200 THEN
        RAISE EXCEPTION '%', format('货品类别“%s”的全称（各级类别名称连写）共%s个字符，超过了200个字符，请缩短类别名称',
                                    left(new.lcode, 50), char_length(pfull)) USING ERRCODE = '22001';
    END IF;
    new.fullname := pfull;
    RETURN new;
END $$;
CREATE TRIGGER goodstypenew_fill BEFORE INSERT OR UPDATE ON goodstypenew
    FOR EACH ROW EXECUTE FUNCTION goodstypenew_fill();

-- Path code of a node: its ancestors' codes from the top down and its own. A parent code that
-- names no row ends the walk (it is still part of the path); a code seen twice ends it too.
CREATE OR REPLACE FUNCTION kv_tree_path(p_table text, p_lcode text) RETURNS text
    LANGUAGE plpgsql STABLE AS $$
DECLARE
    t       text := kv_check_table(p_table);
    path    text := p_lcode;
    cur     text := p_lcode;
    p       text;
    visited text[] := ARRAY[p_lcode];
BEGIN
    LOOP
        EXECUTE format('SELECT prevno FROM dbo.%I WHERE lcode = $1', t) INTO p USING cur;
        EXIT WHEN p IS NULL OR p = '0000' OR p = ANY (visited);
        path := p || path;
        visited := visited || p;
        cur := p;
    END LOOP;
    RETURN path;
END $$;

-- A node may not hang under one of its own descendants. A node that names itself as parent is
-- kept: the tree maintenance makes it a top node. Two nodes hung under each other at once (or
-- made, each naming the other) would both pass a walk that sees only what committed: a node
-- hung under another waits for the tree's other changes of shape and walks after them. The
-- owner's, for that serial lock (only the owner takes an advisory lock): it reads nothing but
-- the tree its write changes, and fires after the write's login and rights.
CREATE OR REPLACE FUNCTION kv_tree_guard() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$
DECLARE
    p       text := new.prevno;
    visited text[] := ARRAY[]::text[];
BEGIN
    new.prevno := coalesce(nullif(trim(new.prevno), ''), '0000');
    p := new.prevno;
    IF p = '0000' OR p = new.lcode
       OR (TG_OP = 'UPDATE' AND (new.lcode, new.prevno) IS NOT DISTINCT FROM (old.lcode, coalesce(nullif(trim(old.prevno), ''), '0000'))) THEN
        RETURN new;
    END IF;
    PERFORM dbo.kv_serial_lock(TG_TABLE_NAME);
    LOOP
        IF p = new.lcode THEN
            RAISE EXCEPTION '上级类别不能是本类别的下级类别' USING ERRCODE = 'P0001';
        END IF;
        EXIT WHEN p = ANY (visited);
        visited := visited || p;
        EXECUTE format('SELECT prevno FROM dbo.%I WHERE lcode = $1', TG_TABLE_NAME) INTO p USING p;
        EXIT WHEN p IS NULL OR p = '0000';
    END LOOP;
    RETURN new;
END $$;
CREATE TRIGGER goodstype_guard BEFORE INSERT OR UPDATE OF prevno, lcode ON goodstype
    FOR EACH ROW EXECUTE FUNCTION kv_tree_guard();
CREATE TRIGGER area_guard BEFORE INSERT OR UPDATE OF prevno, lcode ON area
    FOR EACH ROW EXECUTE FUNCTION kv_tree_guard();
CREATE TRIGGER intype_guard BEFORE INSERT OR UPDATE OF prevno, lcode ON intype
    FOR EACH ROW EXECUTE FUNCTION kv_tree_guard();
CREATE TRIGGER outtype_guard BEFORE INSERT OR UPDATE OF prevno, lcode ON outtype
    FOR EACH ROW EXECUTE FUNCTION kv_tree_guard();

-- Tree maintenance, run by the client once per node in list order: writes the node's path code.
-- It edits the tree's rows (a node that is its own parent becomes a top node, the path code), so
-- it needs the right to edit the tree, as the window's own writes of the run do.
CREATE OR REPLACE FUNCTION kv_tree_update(p_table text, p_lcode text)
RETURNS TABLE (goodsnojs varchar) LANGUAGE plpgsql AS $$
DECLARE
    t text := kv_check_table(p_table);
    v text;
    found_ boolean;
BEGIN
    PERFORM dbo.kv_require_right('edit', t);
    -- (another workstation may have deleted the node the window still lists)
    EXECUTE format('SELECT EXISTS (SELECT 1 FROM dbo.%I WHERE lcode = $1)', t) INTO found_ USING p_lcode;
    IF NOT found_ THEN
        RAISE EXCEPTION '%', format('类别“%s”不存在，可能已被删除，请刷新后再试', left(coalesce(p_lcode, ''), 20))
              USING ERRCODE = 'P0001';
    END IF;
    EXECUTE format('UPDATE dbo.%I SET prevno = ''0000'' WHERE lcode = $1 AND prevno = lcode', t) USING p_lcode;
    v := kv_tree_path(t, p_lcode);
    -- (the path column holds 50 characters: a deep tree of long codes is refused in words)
    IF char_length(v) > 50 THEN
        RAISE EXCEPTION '%', format('类别“%s”的层级编码（各上级类别的编码连同本类别的编码）共%s个字符，超过了50个字符，'
                                    '请缩短类别编码或减少层级', left(p_lcode, 20), char_length(v))
              USING ERRCODE = '22001';
    END IF;
    EXECUTE format('UPDATE dbo.%I SET goodsnojs = $2 WHERE lcode = $1', t) USING p_lcode, v;
    goodsnojs := v;
    RETURN NEXT;
END $$;

CREATE OR REPLACE FUNCTION bs_update_goodstypetree(p_lcode text)
RETURNS TABLE (goodsnojs varchar) LANGUAGE sql AS $$ SELECT * FROM kv_tree_update('goodstype', p_lcode) $$;
CREATE OR REPLACE FUNCTION bs_update_intypetree(p_lcode text)
RETURNS TABLE (goodsnojs varchar) LANGUAGE sql AS $$ SELECT * FROM kv_tree_update('intype', p_lcode) $$;
CREATE OR REPLACE FUNCTION bs_update_outtypetree(p_lcode text)
RETURNS TABLE (goodsnojs varchar) LANGUAGE sql AS $$ SELECT * FROM kv_tree_update('outtype', p_lcode) $$;

-- The area member also rebuilds the node's pairs in areatree.
CREATE OR REPLACE FUNCTION bs_update_areatree(p_lcode text)
RETURNS TABLE (goodsnojs varchar) LANGUAGE plpgsql AS $$
DECLARE
    v text;
    cur text := p_lcode;
    p text;
    visited text[] := ARRAY[p_lcode];
BEGIN
    SELECT u.goodsnojs INTO v FROM kv_tree_update('area', p_lcode) u;
    DELETE FROM dbo.areatree WHERE self_no = p_lcode;
    INSERT INTO dbo.areatree VALUES (p_lcode, p_lcode);
    LOOP
        SELECT a.prevno INTO p FROM dbo.area a WHERE a.lcode = cur;
        EXIT WHEN p IS NULL OR p = '0000' OR p = ANY (visited);
        INSERT INTO dbo.areatree VALUES (p, p_lcode) ON CONFLICT DO NOTHING;
        visited := visited || p;
        cur := p;
    END LOOP;
    goodsnojs := v;
    RETURN NEXT;
END $$;

-- A new account set made without base data gets its top area, since a client or vendor is
-- saved only with an area and no window of the program adds the first one; a set that has
-- areas keeps them. The program's creation of an account set calls it; base data copied in
-- afterwards replaces it.
CREATE OR REPLACE FUNCTION kv_seed_root_area() RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM dbo.area) THEN
        INSERT INTO dbo.area (lcode, name, prevno, goodsnojs) VALUES ('0001', '全部区域', '0000', '0001');
        PERFORM bs_update_areatree('0001');
    END IF;
END $$;
