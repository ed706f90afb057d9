-- 凭证审核 from the review list: audits every voucher of the list it may, one by one, under the
-- session's operator, and answers how many it audited and how many it skipped and why. A
-- voucher booked to the ledger and one of a closed period are skipped (they no longer change);
-- a voucher the guards refuse for another reason is skipped with the first such refusal. A
-- voucher audited before is audited again under the operator's name.
CREATE OR REPLACE FUNCTION cw_pingzheng_shenhe(p_billids text[])
RETURNS TABLE (audited integer, booked integer, closed integer, refused integer, refusal varchar)
LANGUAGE plpgsql AS $$
DECLARE
    who     text := dbo.kv_operator_name();
    started boolean;
    p       char(6);
    r       record;
BEGIN
    -- the owner's sessions name nobody
    IF who IS NULL THEN
        RAISE EXCEPTION '尚未登录，不能修改数据，请先登录' USING ERRCODE = '42501';
    END IF;
    PERFORM dbo.kv_require_right('audit', 'cw_pingzhengm');
    -- the period functions' lock first, then the vouchers in key order
    PERFORM dbo.kv_books_lock(true);
    started := dbo.kv_books_started();
    p := dbo.kv_finance_period();
    audited := 0;
    booked := 0;
    closed := 0;
    refused := 0;
    FOR r IN SELECT m.billid, m.yyyymm, m.flagpost FROM dbo.cw_pingzhengm m
              WHERE m.billid = ANY (coalesce(p_billids, '{}'))
              ORDER BY m.billid FOR UPDATE LOOP
        IF started AND r.yyyymm < p THEN
            closed := closed + 1;
        ELSIF r.flagpost = 1 THEN
            booked := booked + 1;
        ELSE
            BEGIN
                UPDATE dbo.cw_pingzhengm SET flagcheck = 1, billcheck = who WHERE billid = r.billid;
                audited := audited + 1;
            EXCEPTION WHEN raise_exception THEN
                refused := refused + 1;
                refusal := coalesce(refusal, SQLERRM);
            END;
        END IF;
    END LOOP;
    RETURN NEXT;
END $$;
