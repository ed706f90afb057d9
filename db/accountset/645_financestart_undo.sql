-- Undoing the start of the books: whoever holds the right of 反启用财务帐套, as starting them
-- (a withdrawn right is the answer). Refused once a voucher is booked to the ledger or a period
-- has been closed since the start; otherwise the books are "not started" again (the ledger
-- empties with it) and the openings can be changed once more.
CREATE OR REPLACE FUNCTION cw_data_start_del()
RETURNS TABLE (returnstring varchar, issuccess integer) LANGUAGE plpgsql AS $$
DECLARE
    why text;
    ctx text;
BEGIN
    issuccess := 0;
    why := dbo.kv_right_refusal('unstart', 'books');
    IF why IS NOT NULL THEN
        PERFORM dbo.kv_require_login();
        returnstring := why;
        RETURN NEXT;
        RETURN;
    END IF;
    PERFORM kv_books_lock(false);
    PERFORM kv_run_lock('accinfo', ARRAY(SELECT a.ctid FROM dbo.accinfo a WHERE a.guid = '0001'));
    IF coalesce((SELECT cw_status FROM dbo.accinfo WHERE guid = '0001'), 0) <> 1 THEN
        returnstring := '财务帐套未启用';
    ELSIF EXISTS (SELECT 1 FROM dbo.cw_pingzhengm WHERE flagpost = 1)
          OR (SELECT optionvalue FROM dbo.accoptions WHERE optionname = 'CW_YYYYMM')
             IS DISTINCT FROM (SELECT cw_startyyyymm::text FROM dbo.accinfo WHERE guid = '0001') THEN
        returnstring := '已经有凭证登帐，不能反启用帐套！';
    ELSE
        UPDATE dbo.accinfo SET cw_status = 0, cw_startdate = NULL WHERE guid = '0001';
        issuccess := 1;
        returnstring := '反启用帐套成功';
    END IF;
    PERFORM kv_run_end();
    RETURN NEXT;
EXCEPTION WHEN lock_not_available THEN
    GET STACKED DIAGNOSTICS ctx = PG_EXCEPTION_CONTEXT;
    issuccess := 0;
    returnstring := kv_row_held('反启用财务帐套', ctx);
    RETURN NEXT;
END $$;
