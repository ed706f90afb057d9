-- Audit and un-audit of vouchers, the only writers of their audit state and auditor: each goes
-- through the listed vouchers one by one under the session's operator and answers how many it
-- changed and how many it skipped and why. A voucher booked to the ledger and one of a closed
-- period are skipped (they no longer change); a voucher the guards refuse for another reason
-- is skipped with the first such refusal. A voucher already in the state asked for is left as
-- it is (its auditor stays) and not counted: the counts are this call's own work.
CREATE OR REPLACE FUNCTION kv_voucher_set_audit(p_billids text[], p_audit boolean)
RETURNS TABLE (done integer, booked integer, closed integer, refused integer, refusal varchar)
LANGUAGE plpgsql AS $$
DECLARE
    who     text := dbo.kv_operator_name();
    started boolean;
    p       char(6);
    r       record;
    ctx     text;
BEGIN
    -- the owner's sessions name nobody
    IF who IS NULL THEN
        RAISE EXCEPTION '尚未登录，不能修改数据，请先登录' USING ERRCODE = '42501';
    END IF;
    PERFORM dbo.kv_require_right(CASE WHEN p_audit THEN 'audit' ELSE 'unaudit' END, 'cw_pingzhengm');
    -- the period functions' lock first, then the vouchers in key order: an edit of a voucher's
    -- lines under way holds its head, so the audit waits for it and audits what it saved
    PERFORM dbo.kv_need_read_committed();
    PERFORM dbo.kv_books_lock(true);
    -- booking queues behind the shared lock, and every voucher save behind booking: the
    -- vouchers other sessions hold are waited for within one allowance, then the caller's lock
    -- time-out is put back
    PERFORM dbo.kv_run_begin();
    PERFORM dbo.kv_run_lock('cw_pingzhengm', ARRAY(SELECT m.ctid FROM dbo.cw_pingzhengm m
                                                  WHERE m.billid = ANY (coalesce(p_billids, '{}'))));
    started := dbo.kv_books_started();
    p := dbo.kv_finance_period();
    done := 0;
    booked := 0;
    closed := 0;
    refused := 0;
    FOR r IN SELECT m.billid, m.yyyymm, m.flagpost, m.flagcheck FROM dbo.cw_pingzhengm m
              WHERE m.billid = ANY (coalesce(p_billids, '{}'))
              ORDER BY m.billid FOR UPDATE LOOP
        IF started AND r.yyyymm < p THEN
            closed := closed + 1;
        ELSIF r.flagpost = 1 THEN
            booked := booked + 1;
        ELSIF coalesce(r.flagcheck, 0) = p_audit::int THEN
            NULL;   -- already so
        ELSE
            BEGIN
                -- the audit state is the server's to write (the guards let only its functions)
                PERFORM dbo.kv_posting_begin();
                UPDATE dbo.cw_pingzhengm
                   SET flagcheck = CASE WHEN p_audit THEN 1 ELSE 0 END, billcheck = CASE WHEN p_audit THEN who END
                 WHERE billid = r.billid;
                PERFORM dbo.kv_posting_end();
                done := done + 1;
            EXCEPTION WHEN raise_exception THEN
                refused := refused + 1;
                refusal := coalesce(refusal, SQLERRM);
            END;
        END IF;
    END LOOP;
    PERFORM dbo.kv_run_end();
    RETURN NEXT;
EXCEPTION WHEN lock_not_available THEN
    GET STACKED DIAGNOSTICS ctx = PG_EXCEPTION_CONTEXT;
    RAISE EXCEPTION '%', dbo.kv_row_held(CASE WHEN p_audit THEN '凭证审核' ELSE '取消审核' END, ctx) USING ERRCODE = '55P03';
END $$;

-- 凭证审核: the review list (all or one) and the voucher window.
CREATE OR REPLACE FUNCTION cw_pingzheng_shenhe(p_billids text[])
RETURNS TABLE (audited integer, booked integer, closed integer, refused integer, refusal varchar)
LANGUAGE sql AS $$ SELECT * FROM dbo.kv_voucher_set_audit(p_billids, true) $$;

-- 反审核: the voucher window (one voucher) and the un-audit dialog (the unbooked vouchers of a
-- range), which no longer write the audit state themselves.
CREATE OR REPLACE FUNCTION cw_pingzheng_fanshenhe(p_billids text[])
RETURNS TABLE (unaudited integer, booked integer, closed integer, refused integer, refusal varchar)
LANGUAGE sql AS $$ SELECT * FROM dbo.kv_voucher_set_audit(p_billids, false) $$;
