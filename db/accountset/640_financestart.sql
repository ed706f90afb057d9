-- Starting the books (启用财务帐套, its right): the finance period begins with the chosen month,
-- once, and only when the openings balance. A withdrawn right is the answer, as any other reason.
CREATE OR REPLACE FUNCTION cw_data_start(p_start_yyyymm text, p_start_yyyymmdd timestamp DEFAULT NULL)
RETURNS TABLE (issuccess integer, returnstring varchar) LANGUAGE plpgsql AS $$
DECLARE
    p   text := trim(coalesce(p_start_yyyymm, ''));
    why text := dbo.kv_right_refusal('start', 'books');
    ctx text;
BEGIN
    issuccess := 0;
    IF why IS NOT NULL THEN
        PERFORM dbo.kv_require_login();
        returnstring := why;
        RETURN NEXT;
        RETURN;
    END IF;
    -- the books' lock first (voucher saves hold it shared, undoing the start takes it alone),
    -- then the settings row, which the openings' writers hold FOR SHARE (630_openings.sql): the
    -- start waits for them, within its one allowance for waits, and reads what they committed
    PERFORM dbo.kv_books_lock();
    PERFORM dbo.kv_run_lock('accinfo', ARRAY(SELECT a.ctid FROM dbo.accinfo a WHERE a.guid = '0001'));
    IF p !~ '^[0-9]{4}(0[1-9]|1[0-2])$' THEN
        returnstring := '启用期间不正确';
    ELSIF coalesce((SELECT cw_status FROM dbo.accinfo WHERE guid = '0001'), 0) = 1 THEN
        returnstring := '财务帐套已经启用';
    ELSE
      -- openings saved before their limits could make sums the ledger cannot hold: the start
      -- then changes nothing and names the subject with the largest figure
      BEGIN
        PERFORM dbo.kv_initbala_prepare();
        IF (SELECT pinghengflag FROM get_cw_initbala_pingheng()) <> 1 THEN
            returnstring := '试算平衡尚未通过！';
        ELSE
            -- the subjects the first period's balances name, as their foreign key will
            PERFORM dbo.kv_subjects_lock(ARRAY(SELECT b.itembm FROM dbo.cw_initbala b
                                                WHERE b.balance <> 0 OR b.debit <> 0 OR b.credit <> 0));
            UPDATE dbo.accinfo SET cw_status = 1, cw_startyyyymm = p,
                               cw_startdate = coalesce(p_start_yyyymmdd::date, current_date)
             WHERE guid = '0001';
            INSERT INTO dbo.accoptions (optionname, optionvalue, memo) VALUES ('CW_YYYYMM', p, '财务当前期间')
            ON CONFLICT (optionname) DO UPDATE SET optionvalue = excluded.optionvalue;
            issuccess := 1;
            returnstring := '';
        END IF;
      EXCEPTION WHEN data_exception THEN
        issuccess := 0;
        returnstring := format('启用财务帐套没有完成：科目“%s”的期初数据超出了帐簿能记录的范围，请检查并改正该科目的期初数据',
                               (SELECT b.itembm || ' ' || i.itemmc FROM dbo.cw_initbala b JOIN dbo.iteminfo i ON i.itembm = b.itembm
                                 ORDER BY greatest(abs(b.balance), abs(b.debit), abs(b.credit), abs(b.plhavedone)) DESC,
                                          length(b.itembm) DESC, b.itembm LIMIT 1));
      END;
    END IF;
    PERFORM dbo.kv_run_end();
    RETURN NEXT;
EXCEPTION WHEN lock_not_available THEN
    GET STACKED DIAGNOSTICS ctx = PG_EXCEPTION_CONTEXT;
    issuccess := 0;
    returnstring := dbo.kv_row_held('启用财务帐套', ctx);
    RETURN NEXT;
END $$;
