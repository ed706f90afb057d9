-- A parent subject's amounts are always the sums of its children's: the openings roll up
-- (630_openings.sql) and the ledger books every line to all parents (650_ledger.sql). That
-- holds only while a subject that carries amounts of its own neither gets its first
-- sub-subject (the child would start at zero beside the parent's balance, and before the
-- start the next roll-up would overwrite the parent's opening with its children's zero), nor
-- leaves (deleted, or moved under another parent by a new code) with its amounts.

-- Why a sub-subject may not be added below the subject, NULL when it may.
CREATE OR REPLACE FUNCTION kv_subject_child_refusal(p_itembm text) RETURNS text LANGUAGE sql STABLE
SET search_path = dbo, pg_catalog, pg_temp AS $$
    SELECT CASE
        WHEN EXISTS (SELECT 1 FROM dbo.cw_pingzhengd d WHERE d.itembm = trim(p_itembm))
            THEN '科目已使用不能增加下级科目。'
        WHEN EXISTS (SELECT 1 FROM dbo.cw_initbala b WHERE b.itembm = trim(p_itembm)
                        AND (b.balance <> 0 OR b.debit <> 0 OR b.credit <> 0 OR b.plhavedone <> 0))
            THEN '科目已有期初数据不能增加下级科目。'
        WHEN EXISTS (SELECT 1 FROM dbo.cw_balance b WHERE b.itembm = trim(p_itembm)
                        AND (b.opening <> 0 OR b.debit <> 0 OR b.credit <> 0 OR b.ydebit <> 0 OR b.ycredit <> 0))
            THEN '科目已有余额或发生额不能增加下级科目。'
    END
$$;

-- Whether the subject carries an opening or ledger amount.
CREATE OR REPLACE FUNCTION kv_subject_has_amounts(p_itembm text) RETURNS boolean LANGUAGE sql STABLE
SET search_path = dbo, pg_catalog, pg_temp AS $$
    SELECT EXISTS (SELECT 1 FROM dbo.cw_initbala b WHERE b.itembm = p_itembm
                      AND (b.balance <> 0 OR b.debit <> 0 OR b.credit <> 0 OR b.plhavedone <> 0))
        OR EXISTS (SELECT 1 FROM dbo.cw_balance b WHERE b.itembm = p_itembm
                      AND (b.opening <> 0 OR b.debit <> 0 OR b.credit <> 0 OR b.ydebit <> 0 OR b.ycredit <> 0))
$$;

-- Runs after kv_iteminfo_before (trigger names fire in order), which has set the parent.
CREATE OR REPLACE FUNCTION kv_iteminfo_guard_amounts() RETURNS trigger LANGUAGE plpgsql
SET search_path = dbo, pg_catalog, pg_temp AS $$
DECLARE
    refusal text;
BEGIN
    IF (TG_OP = 'INSERT' OR (TG_OP = 'UPDATE' AND new.prevno IS DISTINCT FROM old.prevno)) AND new.kmjc > 1
       AND NOT EXISTS (SELECT 1 FROM dbo.iteminfo c
                        WHERE c.prevno = new.prevno AND (TG_OP = 'INSERT' OR c.itembm <> old.itembm)) THEN
        refusal := dbo.kv_subject_child_refusal(new.prevno);
        IF refusal IS NOT NULL THEN
            RAISE EXCEPTION '%', refusal USING ERRCODE = 'P0001', DETAIL = format('上级科目 %s', new.prevno);
        END IF;
    END IF;
    IF (TG_OP = 'DELETE' OR (TG_OP = 'UPDATE' AND new.itembm IS DISTINCT FROM old.itembm))
       AND dbo.kv_subject_has_amounts(old.itembm) THEN
        RAISE EXCEPTION '%', CASE TG_OP WHEN 'DELETE' THEN '科目已有期初数据或余额不能删除。'
                                        ELSE '科目已有期初数据或余额，编码不能修改' END
              USING ERRCODE = 'P0001';
    END IF;
    RETURN CASE WHEN TG_OP = 'DELETE' THEN old ELSE new END;
END $$;
CREATE TRIGGER kv_iteminfo_guard_amounts BEFORE INSERT OR UPDATE OR DELETE ON iteminfo
    FOR EACH ROW EXECUTE FUNCTION kv_iteminfo_guard_amounts();
