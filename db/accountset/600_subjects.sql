-- The chart of accounts (iteminfo) and the currencies. A subject's code is its parent's code
-- followed by a part whose length is fixed per level (accinfo.step0 … step9). The trigger keeps
-- the parent (prevno), the level (kmjc), the detail flag and the full name of every subject:
-- a subject is a detail subject exactly while it has no sub-subjects.

CREATE TABLE moneyhl (
    moneyid varchar(10) PRIMARY KEY,
    name    varchar(10) NOT NULL UNIQUE,
    rate    numeric(18,6) NOT NULL DEFAULT 1
);
INSERT INTO dbo.moneyhl (moneyid, name, rate) VALUES ('RMB', '人民币', 1), ('USD', '美元', 7.1), ('EUR', '欧元', 7.8),
                                                 ('HKD', '港币', 0.91), ('JPY', '日元', 0.048);

CREATE TABLE iteminfo (
    itembm     varchar(30) PRIMARY KEY,
    itemmc     varchar(60) NOT NULL,
    fullname   varchar(200),
    zl         integer NOT NULL CHECK (zl BETWEEN 1 AND 5),
    jhd        integer NOT NULL DEFAULT 1 CHECK (jhd IN (1, -1)),
    detailflag integer NOT NULL DEFAULT 1,
    prevno     varchar(30) NOT NULL DEFAULT '0000',
    kmjc       integer NOT NULL DEFAULT 1,
    bmhs       integer NOT NULL DEFAULT 0,
    xmhs       integer NOT NULL DEFAULT 0,
    wbhs       integer NOT NULL DEFAULT 1,
    wbmc       varchar(10),
    xjll       integer NOT NULL DEFAULT 0,
    xjyh       integer NOT NULL DEFAULT 0,
    gdzc       integer NOT NULL DEFAULT 0,
    ljzj       integer NOT NULL DEFAULT 0,
    grwl       integer NOT NULL DEFAULT 0,
    dwwl       integer NOT NULL DEFAULT 0,
    CHECK (itembm ~ '^[0-9]+$')
);
CREATE INDEX iteminfo_prevno ON iteminfo (prevno);

-- Code-part lengths of the levels, level 1 first.
CREATE OR REPLACE FUNCTION kv_subject_steps() RETURNS integer[] LANGUAGE sql STABLE AS $$
    SELECT ARRAY[coalesce(step0, 4), coalesce(step1, 2), coalesce(step2, 2), coalesce(step3, 2), coalesce(step4, 2),
                 coalesce(step5, 2), coalesce(step6, 2), coalesce(step7, 2), coalesce(step8, 2), coalesce(step9, 2)]
      FROM dbo.accinfo WHERE guid = '0001'
$$;

-- Level of a code whose length is a sum of the first level lengths; 0 for any other length.
CREATE OR REPLACE FUNCTION kv_subject_level(p_code text) RETURNS integer LANGUAGE plpgsql STABLE AS $$
DECLARE
    steps integer[] := kv_subject_steps();
    total integer := 0;
BEGIN
    FOR i IN 1 .. 10 LOOP
        total := total + steps[i];
        IF total = length(p_code) THEN
            RETURN i;
        ELSIF total > length(p_code) THEN
            RETURN 0;
        END IF;
    END LOOP;
    RETURN 0;
END $$;

-- Parent code of a code: the code without its last level's part; '0000' on level 1.
CREATE OR REPLACE FUNCTION kv_subject_parent(p_code text) RETURNS text LANGUAGE plpgsql STABLE AS $$
DECLARE
    lvl integer := kv_subject_level(p_code);
BEGIN
    IF lvl <= 1 THEN
        RETURN '0000';
    END IF;
    RETURN left(p_code, length(p_code) - (kv_subject_steps())[lvl]);
END $$;

CREATE OR REPLACE FUNCTION kv_subject_fullname(p_code text) RETURNS text LANGUAGE sql STABLE AS $$
    WITH RECURSIVE up(itembm, itemmc, prevno, depth) AS (
        SELECT itembm, itemmc, prevno, 0 FROM dbo.iteminfo WHERE itembm = p_code
        UNION ALL
        SELECT i.itembm, i.itemmc, i.prevno, up.depth + 1 FROM dbo.iteminfo i JOIN up ON i.itembm = up.prevno
         WHERE up.depth < 10)
    SELECT string_agg(itemmc, '-' ORDER BY depth DESC) FROM up
$$;

-- Whether the subject, or one below it, has figures: voucher lines, an opening amount (its own,
-- or of a department or project), or a ledger amount. Read at run time, so the tables of the
-- books may come later in the set-up.
CREATE OR REPLACE FUNCTION kv_subject_used(p_code text) RETURNS boolean LANGUAGE plpgsql STABLE AS $$
DECLARE
    below text := p_code || '%';
BEGIN
    RETURN EXISTS (SELECT 1 FROM dbo.cw_pingzhengd WHERE itembm LIKE below)
        OR EXISTS (SELECT 1 FROM dbo.cw_initbala WHERE itembm LIKE below
                      AND (balance <> 0 OR debit <> 0 OR credit <> 0 OR plhavedone <> 0))
        OR EXISTS (SELECT 1 FROM dbo.bmqc WHERE itembm LIKE below AND (balance <> 0 OR debit <> 0 OR credit <> 0))
        OR EXISTS (SELECT 1 FROM dbo.xmqc WHERE itembm LIKE below AND (balance <> 0 OR debit <> 0 OR credit <> 0))
        OR EXISTS (SELECT 1 FROM dbo.cw_balance WHERE itembm LIKE below
                      AND (opening <> 0 OR debit <> 0 OR credit <> 0 OR ydebit <> 0 OR ycredit <> 0));
END $$;

-- A subject with figures keeps what they mean: its class (where profit and loss is carried
-- from), its direction (the side its balance is shown on), its level and its parent (which
-- subjects its amounts roll up into). Refused for every operator, naming the subject.
CREATE OR REPLACE FUNCTION kv_subject_keeps_meaning(o iteminfo, n iteminfo) RETURNS void LANGUAGE plpgsql STABLE AS $$
DECLARE
    what text := CASE WHEN n.zl IS DISTINCT FROM o.zl THEN '类别'
                      WHEN n.jhd IS DISTINCT FROM o.jhd THEN '余额方向'
                      WHEN n.kmjc IS DISTINCT FROM o.kmjc THEN '级次'
                      WHEN n.prevno IS DISTINCT FROM o.prevno THEN '上级科目' END;
BEGIN
    IF what IS NOT NULL AND dbo.kv_subject_used(o.itembm) THEN
        RAISE EXCEPTION '科目“% %”已有凭证、期初数据或余额，不能修改其%', o.itembm, o.itemmc, what USING ERRCODE = 'P0001';
    END IF;
END $$;

-- Before a row is written: the code must fit the level lengths and have its parent; the row
-- takes its parent, level, class and direction of the parent where it has one. A subject that
-- voucher lines or openings use keeps its code, and one with figures its meaning (as written
-- and as derived).
CREATE OR REPLACE FUNCTION kv_iteminfo_before() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    parent iteminfo%ROWTYPE;
BEGIN
    -- What the checks below read (voucher lines, openings) must still hold at commit: a writer
    -- of those holds the subject FOR KEY SHARE, so a change of the subject's code or meaning
    -- locks it FOR UPDATE first (a delete does by itself) and then sees what they committed.
    IF TG_OP = 'UPDATE' AND (new.itembm, new.zl, new.jhd, new.kmjc, new.prevno)
                            IS DISTINCT FROM (old.itembm, old.zl, old.jhd, old.kmjc, old.prevno) THEN
        PERFORM 1 FROM dbo.iteminfo WHERE itembm = old.itembm FOR UPDATE;
    END IF;
    -- a summary subject, or one voucher lines use, keeps its code and stays
    IF TG_OP = 'DELETE' OR (TG_OP = 'UPDATE' AND new.itembm IS DISTINCT FROM old.itembm) THEN
        IF EXISTS (SELECT 1 FROM dbo.iteminfo WHERE prevno = old.itembm) THEN
            RAISE EXCEPTION '%', CASE TG_OP WHEN 'DELETE' THEN '非明细科目科目不能删除。' ELSE '非明细科目的编码不能修改' END
                  USING ERRCODE = 'P0001';
        END IF;
        IF to_regclass('dbo.cw_pingzhengd') IS NOT NULL
           AND EXISTS (SELECT 1 FROM dbo.cw_pingzhengd WHERE itembm = old.itembm) THEN
            RAISE EXCEPTION '%', CASE TG_OP WHEN 'DELETE' THEN '科目已使用不能删除。' ELSE '科目已使用，编码不能修改' END
                  USING ERRCODE = 'P0001';
        END IF;
        -- the department and project detail stays with its subject, its amounts where they roll up
        IF to_regclass('dbo.bmqc') IS NOT NULL
           AND EXISTS (SELECT 1 FROM dbo.bmqc WHERE itembm = old.itembm
                          AND (TG_OP = 'DELETE' OR balance <> 0 OR debit <> 0 OR credit <> 0)) THEN
            RAISE EXCEPTION '%', CASE TG_OP WHEN 'DELETE' THEN '部门核算中已使用不能删除。' ELSE '部门核算中已使用，编码不能修改' END
                  USING ERRCODE = 'P0001';
        END IF;
        IF to_regclass('dbo.xmqc') IS NOT NULL
           AND EXISTS (SELECT 1 FROM dbo.xmqc WHERE itembm = old.itembm
                          AND (TG_OP = 'DELETE' OR balance <> 0 OR debit <> 0 OR credit <> 0)) THEN
            RAISE EXCEPTION '%', CASE TG_OP WHEN 'DELETE' THEN '项目核算中已使用不能删除。' ELSE '项目核算中已使用，编码不能修改' END
                  USING ERRCODE = 'P0001';
        END IF;
    END IF;
    IF TG_OP = 'DELETE' THEN
        RETURN old;
    END IF;
    IF TG_OP = 'UPDATE' THEN
        PERFORM dbo.kv_subject_keeps_meaning(old, new);
    END IF;
    new.itembm := trim(new.itembm);
    new.kmjc := kv_subject_level(new.itembm);
    IF new.kmjc = 0 THEN
        RAISE EXCEPTION '科目编码的长度有错误' USING ERRCODE = 'P0001';
    END IF;
    new.prevno := kv_subject_parent(new.itembm);
    IF new.kmjc > 1 THEN
        -- (a new child makes the parent a summary subject: locked as above, before the
        -- parent's figures are looked at)
        SELECT * INTO parent FROM dbo.iteminfo WHERE itembm = new.prevno FOR UPDATE;
        IF NOT FOUND THEN
            RAISE EXCEPTION '上级科目 % 不存在', new.prevno USING ERRCODE = 'P0001';
        END IF;
        new.zl := parent.zl;
    END IF;
    IF TG_OP = 'INSERT' THEN
        new.detailflag := 1;
    ELSE
        new.detailflag := CASE WHEN EXISTS (SELECT 1 FROM dbo.iteminfo WHERE prevno = new.itembm) THEN 0 ELSE 1 END;
        -- (a new code has its own rules, above and in 651_subjectbalances.sql)
        IF new.itembm = old.itembm THEN
            PERFORM dbo.kv_subject_keeps_meaning(old, new);
        END IF;
    END IF;
    RETURN new;
END $$;

-- After a row is written: the parent is no longer (or again) a detail subject, the full
-- names below the row follow its name and the sub-subjects its class. Runs for the columns
-- these follow, so its own writes (the marks, the names) do not set it off again; the class
-- it hands down goes on down the same way.
CREATE OR REPLACE FUNCTION kv_iteminfo_after() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    r record;
BEGIN
    IF TG_OP = 'UPDATE' AND new.zl IS DISTINCT FROM old.zl THEN
        UPDATE dbo.iteminfo SET zl = new.zl WHERE prevno = new.itembm AND zl IS DISTINCT FROM new.zl;
    END IF;
    IF TG_OP IN ('INSERT', 'UPDATE') THEN
        UPDATE dbo.iteminfo SET detailflag = 0 WHERE itembm = new.prevno AND detailflag <> 0;
        -- (the full name holds 200 characters: long names on many levels are refused in words)
        SELECT i.itembm, char_length(kv_subject_fullname(i.itembm)) AS n INTO r FROM dbo.iteminfo i
         WHERE (i.itembm = new.itembm OR i.itembm LIKE new.itembm || '_%') AND char_length(kv_subject_fullname(i.itembm)) > 200
         ORDER BY i.itembm LIMIT 1;
        IF r.itembm IS NOT NULL THEN
            RAISE EXCEPTION '%', format('科目%s的全称（各级科目名称连写）共%s个字符，超过了200个字符，请缩短科目名称', r.itembm, r.n)
                  USING ERRCODE = '22001';
        END IF;
        UPDATE dbo.iteminfo SET fullname = kv_subject_fullname(itembm)
         WHERE (itembm = new.itembm OR itembm LIKE new.itembm || '_%')
           AND fullname IS DISTINCT FROM kv_subject_fullname(itembm);
    END IF;
    IF TG_OP IN ('DELETE', 'UPDATE') THEN
        UPDATE dbo.iteminfo p SET detailflag = 1
         WHERE p.itembm = old.prevno AND p.detailflag <> 1
           AND NOT EXISTS (SELECT 1 FROM dbo.iteminfo c WHERE c.prevno = p.itembm);
    END IF;
    RETURN NULL;
END $$;

CREATE TRIGGER kv_iteminfo_before BEFORE INSERT OR UPDATE OR DELETE ON iteminfo
    FOR EACH ROW EXECUTE FUNCTION kv_iteminfo_before();
CREATE TRIGGER kv_iteminfo_after AFTER INSERT OR DELETE OR UPDATE OF itembm, itemmc, prevno, zl, fullname ON iteminfo
    FOR EACH ROW EXECUTE FUNCTION kv_iteminfo_after();

-- Next free code below a parent ('0000' or empty: on the first level): the largest sibling's
-- own part plus one, zero-padded to the level's length. Answers the own part only.
CREATE OR REPLACE FUNCTION get_iteminfo_itembm(p_prevno text)
RETURNS TABLE (bill_no_selfd varchar) LANGUAGE plpgsql STABLE AS $$
DECLARE
    parent text := coalesce(nullif(trim(p_prevno), ''), '0000');
    lvl    integer := CASE WHEN parent = '0000' THEN 1 ELSE kv_subject_level(parent) + 1 END;
    len    integer := (kv_subject_steps())[lvl];
    base   integer := CASE WHEN parent = '0000' THEN 0 ELSE length(parent) END;
    n      bigint;
BEGIN
    SELECT max(substr(itembm, base + 1)::bigint) INTO n FROM dbo.iteminfo
     WHERE prevno = parent AND length(itembm) = base + len;
    bill_no_selfd := lpad((coalesce(n, 0) + 1)::text, len, '0');
    RETURN NEXT;
END $$;

-- Length of the code part of the level below a parent ('0000': the first level).
CREATE OR REPLACE FUNCTION cw_get_next_item_len(p_prevno text)
RETURNS TABLE (nextitembmlen integer) LANGUAGE sql STABLE AS $$
    SELECT (kv_subject_steps())[CASE WHEN coalesce(nullif(trim(p_prevno), ''), '0000') = '0000' THEN 1
                                     ELSE least(kv_subject_level(trim(p_prevno)) + 1, 10) END]
$$;

-- Rebuilds the full names of all subjects.
CREATE OR REPLACE FUNCTION update_iteminfo_fullname_all() RETURNS void LANGUAGE sql AS $$
    UPDATE dbo.iteminfo SET fullname = kv_subject_fullname(itembm) WHERE fullname IS DISTINCT FROM kv_subject_fullname(itembm)
$$;

-- A subject by its code: its name, full name, direction and whether voucher lines may use it.
CREATE OR REPLACE FUNCTION kv_subject_by_code(p_itembm text)
RETURNS TABLE (itembm varchar, itemmc varchar, fullname varchar, jhd integer, detailflag integer)
LANGUAGE sql STABLE AS $$
    SELECT itembm, itemmc, fullname, jhd, detailflag FROM dbo.iteminfo WHERE itembm = trim(p_itembm)
$$;
