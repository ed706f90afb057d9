-- The places of every row of a table (the rebuild's, which locks them all).
CREATE OR REPLACE FUNCTION kv_all_rows(p_table text) RETURNS tid[] LANGUAGE plpgsql STABLE AS $$
DECLARE
    r tid[];
BEGIN
    EXECUTE format('SELECT coalesce(array_agg(t.ctid), ''{}'') FROM dbo.%I t', dbo.kv_check_table(p_table)) INTO r;
    RETURN r;
END $$;

-- System data rebuild: every business bill, every stock and money flow, the balances, the closed
-- periods and the fee-run log go; goods costs and the opening balances of clients, vendors,
-- carriers and accounts become 0; clients lose their contract; the stock account set is "not
-- started" again with the period 199912. Master data and the books stay. One transaction, under
-- the period lock, only in a session of the owner (the command asks for the owner's password).
CREATE OR REPLACE FUNCTION sys_data_rebuild()
RETURNS TABLE (issuccess integer, returnstring varchar) LANGUAGE plpgsql AS $$
DECLARE
    k   record;
    t   text;
    ctx text;
BEGIN
    IF NOT kv_owner_session() THEN
        RAISE EXCEPTION '只有帐套所有者才能重建系统数据' USING ERRCODE = '42501';
    END IF;
    PERFORM kv_period_lock();
    -- the rows a workstation may hold that the rebuild deletes or changes, each waited for
    -- within the run's one allowance (a delete of every bill would otherwise wait for one held
    -- row after another)
    FOR t IN SELECT DISTINCT x.t FROM dbo.billkind b
                  CROSS JOIN LATERAL unnest(ARRAY[b.mastertable, b.linestable, b.feestable]) x (t)
              WHERE b.mastertable <> 'cw_pingzhengm' AND coalesce(x.t, '') <> '' AND to_regclass('dbo.' || x.t) IS NOT NULL
              ORDER BY 1 LOOP
        PERFORM kv_run_lock(t, kv_all_rows(t));
    END LOOP;
    FOREACH t IN ARRAY ARRAY['bank', 'client', 'goods', 'vendor', 'yunshudw'] LOOP
        PERFORM kv_run_lock(t, kv_all_rows(t), 'NO KEY UPDATE');
    END LOOP;
    PERFORM kv_posting_begin();
    DELETE FROM dbo.lengcangjifeilog;
    DELETE FROM dbo.kv_feerun_through;
    -- every bill kind but the vouchers of the books; lines and fee lines go with their heads
    FOR k IN SELECT mastertable FROM dbo.billkind WHERE mastertable <> 'cw_pingzhengm' ORDER BY mastertable LOOP
        EXECUTE format('DELETE FROM dbo.%I', k.mastertable);
    END LOOP;
    DELETE FROM dbo.kv_postdelta;
    DELETE FROM dbo.detailbillflow;
    DELETE FROM dbo.vendorbillflow;
    DELETE FROM dbo.clientbillflow;
    DELETE FROM dbo.yunshudwbillflow;
    DELETE FROM dbo.bankbillflow;
    -- the deletes took their totals back out of kv_partymonth; what is left sums to nothing
    PERFORM kv_partymonth_compact();
    DELETE FROM dbo.storebalance;
    DELETE FROM dbo.stockperiod;
    DELETE FROM dbo.billno_counter;
    PERFORM kv_billno_forget();
    UPDATE dbo.goods SET aprice = 0 WHERE aprice IS DISTINCT FROM 0;
    UPDATE dbo.vendor SET beginamount = 0, suramt = 0;
    UPDATE dbo.client SET beginamount = 0, suramt = 0, hetongbh = '', hetongbillid = '';
    UPDATE dbo.yunshudw SET beginamount = 0;
    UPDATE dbo.bank SET beginamount = 0;
    UPDATE dbo.accinfo SET startdate = NULL, status = 0 WHERE guid = '0001';
    UPDATE dbo.accoptions SET optionvalue = '199912' WHERE optionname = 'YYYYMM';
    DELETE FROM dbo.accoptions WHERE optionname = 'STARTYYYYMM';
    PERFORM kv_posting_end();
    PERFORM kv_run_end();
    issuccess := 1;
    returnstring := '系统数据重建完毕';
    RETURN NEXT;
EXCEPTION WHEN lock_not_available THEN
    GET STACKED DIAGNOSTICS ctx = PG_EXCEPTION_CONTEXT;
    RAISE EXCEPTION '%', kv_row_held('系统数据重建', ctx) USING ERRCODE = '55P03';
END $$;
