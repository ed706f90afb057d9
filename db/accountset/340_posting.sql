-- Posting (记帐) and un-posting (取消记帐) of a bill: STORE_Tally and STORE_Tally_DEL.
-- Both take the bill's BILLID and its master table. Posting locks the master row, so two
-- workstations posting one bill at once post it once: the second finds it posted.
-- Result codes: 2 done, 1 already done (un-posting: not posted, or posted in a closed period),
-- 0 refused with the reason in the text.

-- A money flow row of a bill for a party; nothing is written for a zero amount.
CREATE OR REPLACE FUNCTION kv_money_flow(m jsonb, k billkind, p_table text, p_party text, p_flag integer,
                                         p_in numeric, p_out numeric, p_memo text)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    partycol text := CASE p_table WHEN 'clientbillflow' THEN 'clientid' WHEN 'vendorbillflow' THEN 'vendorid'
                                  WHEN 'bankbillflow' THEN 'bankid' ELSE 'yunshudwid' END;
    flagcol  text := CASE p_table WHEN 'clientbillflow' THEN 'clientflag' WHEN 'vendorbillflow' THEN 'vendorflag' END;
BEGIN
    IF coalesce(p_in, 0) = 0 AND coalesce(p_out, 0) = 0 THEN
        RETURN;
    END IF;
    EXECUTE format('INSERT INTO dbo.%I (yyyymm, billdate, billtype, billid, billcode, billtable, inamount, outamount, memo, %I%s)
                    VALUES (kv_period(), $1, $2, $3, $4, $5, $6, $7, $8, $9%s)',
                   p_table, partycol, CASE WHEN flagcol IS NOT NULL THEN ', ' || flagcol ELSE '' END,
                   CASE WHEN flagcol IS NOT NULL THEN ', $10' ELSE '' END)
      USING (m->>'billdate')::date, (m->>'billtype')::integer, m->>'billid', m->>'code', k.mastertable,
            coalesce(p_in, 0), coalesce(p_out, 0), p_memo, p_party, coalesce(p_flag, 1);
END $$;

-- (PL/pgSQL, so that the call keeps its plan: a SQL function's body is parsed again at every
-- call from a posting.)
CREATE OR REPLACE FUNCTION kv_client_flow(m jsonb, k billkind, p_client text, p_flag integer,
                                          p_in numeric, p_out numeric, p_memo text DEFAULT NULL)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    PERFORM kv_money_flow(m, k, 'clientbillflow', p_client, p_flag, p_in, p_out, p_memo);
END $$;
CREATE OR REPLACE FUNCTION kv_vendor_flow(m jsonb, k billkind, p_vendor text, p_flag integer,
                                          p_in numeric, p_out numeric, p_memo text DEFAULT NULL)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    PERFORM kv_money_flow(m, k, 'vendorbillflow', p_vendor, p_flag, p_in, p_out, p_memo);
END $$;
CREATE OR REPLACE FUNCTION kv_bank_flow(m jsonb, k billkind, p_bank text, p_in numeric, p_out numeric,
                                        p_memo text DEFAULT NULL)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    PERFORM kv_money_flow(m, k, 'bankbillflow', p_bank, NULL, p_in, p_out, p_memo);
END $$;
CREATE OR REPLACE FUNCTION kv_carrier_flow(m jsonb, k billkind, p_carrier text, p_in numeric, p_out numeric,
                                           p_memo text DEFAULT NULL)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    PERFORM kv_money_flow(m, k, 'yunshudwbillflow', p_carrier, NULL, p_in, p_out, p_memo);
END $$;

-- Adds to a numeric column of another row and remembers it, so that un-posting can take it back.
CREATE OR REPLACE FUNCTION kv_delta(m jsonb, k billkind, p_target text, p_keycol text, p_key text,
                                    p_col text, p_delta numeric)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    n integer;
BEGIN
    IF coalesce(p_delta, 0) = 0 THEN
        RETURN;
    END IF;
    EXECUTE format('UPDATE dbo.%I SET %I = coalesce(%I, 0) + $2 WHERE %I = $1', p_target, p_col, p_col, p_keycol)
      USING p_key, p_delta;
    GET DIAGNOSTICS n = ROW_COUNT;
    IF n > 0 THEN
        INSERT INTO dbo.kv_postdelta (billtable, billid, target, keycol, keyval, col, delta)
        VALUES (k.mastertable, m->>'billid', p_target, p_keycol, p_key, p_col, p_delta);
    END IF;
END $$;

-- Sum of a bill's fee lines, each rounded to cents as the client shows it.
CREATE OR REPLACE FUNCTION kv_fee_total(k billkind, p_billid text) RETURNS numeric LANGUAGE plpgsql STABLE AS $$
DECLARE
    v numeric;
BEGIN
    IF k.feestable IS NULL THEN
        RETURN 0;
    END IF;
    -- the fee lines of the store's everyday bills are read by statements that keep their plans
    IF k.feestable = 'storeqgds' THEN
        RETURN (SELECT coalesce(sum(kv_money(coalesce(f.unitqty, 0) * coalesce(f.unitprice, 0))), 0)
                  FROM dbo.storeqgds f WHERE f.billid = p_billid AND coalesce(trim(f.zafeidjid), '') <> '');
    ELSIF k.feestable = 'storeqtcks' THEN
        RETURN (SELECT coalesce(sum(kv_money(coalesce(f.unitqty, 0) * coalesce(f.unitprice, 0))), 0)
                  FROM dbo.storeqtcks f WHERE f.billid = p_billid AND coalesce(trim(f.zafeidjid), '') <> '');
    END IF;
    EXECUTE format('SELECT coalesce(sum(kv_money(coalesce(unitqty, 0) * coalesce(unitprice, 0))), 0)
                      FROM dbo.%I WHERE billid = $1 AND coalesce(trim(zafeidjid), '''') <> ''''', k.feestable)
       INTO v USING p_billid;
    RETURN v;
END $$;

-- The kind of a bill table and the bill's master row, locked; the kind is NULL for a table
-- that is no bill master table, the row NULL for a bill that does not exist.
-- The session's right to the action (post, unpost) comes first, refused with KV001 before
-- anything is locked: a session without it, or nobody signed in, holds no lock of posting.
-- Lock order of everything that books (see db/README.md): the period lock (shared here, the
-- period runs take it alone), the bill's master row, the batches by id, the balance rows by key.
-- The master row is locked before anything of the bill is read: an edit of its head or lines
-- (whose guard holds the head FOR SHARE) either commits first and is booked, or waits and then
-- finds the bill posted. The row returned is the one the lock got, never an older version.
DROP FUNCTION IF EXISTS kv_lock_bill(text, text);
CREATE OR REPLACE FUNCTION kv_lock_bill(p_billid text, p_tablename text, p_action text, OUT k billkind, OUT m jsonb)
LANGUAGE plpgsql AS $$
BEGIN
    SELECT * INTO k FROM dbo.billkind WHERE mastertable = lower(trim(coalesce(p_tablename, '')));
    IF k.mastertable IS NOT NULL THEN
        PERFORM kv_need_read_committed();
        PERFORM kv_require_right(p_action, k.mastertable, 'KV001');
        PERFORM kv_lock('stockperiod', 0, true);
        -- (the heads of the store's everyday bills by statements that keep their plans)
        IF k.mastertable = 'storeqgdm' THEN
            SELECT to_jsonb(x) INTO m FROM dbo.storeqgdm x WHERE x.billid = p_billid FOR UPDATE;
        ELSIF k.mastertable = 'storeqtckm' THEN
            SELECT to_jsonb(x) INTO m FROM dbo.storeqtckm x WHERE x.billid = p_billid FOR UPDATE;
        ELSE
            EXECUTE format('SELECT to_jsonb(m) FROM dbo.%I m WHERE billid = $1 FOR UPDATE', k.mastertable) INTO m USING p_billid;
        END IF;
    END IF;
END $$;

-- A figure posting worked out that its column cannot hold: the bill is named in the message
-- and the server's own words (which give the column's limit) go into the detail, the SQLSTATE
-- stays, so that a window can name the field of the bill it came from.
CREATE OR REPLACE FUNCTION kv_refuse_overflow(k billkind, m jsonb, p_what text, state text, msg text, detail text)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION '%', format('%s%s%s时算出的%s超出了能保存的范围，没有%s', k.name, coalesce(m->>'code', ''), p_what,
                                CASE WHEN state = '22001' THEN '文字' ELSE '数值' END, p_what)
          USING ERRCODE = state, DETAIL = concat_ws(' ', msg, detail);
END $$;

CREATE OR REPLACE FUNCTION store_tally(p_billid text, p_tablename text)
RETURNS TABLE (returnstring00 varchar, flagreturn00 integer) LANGUAGE plpgsql AS $$
DECLARE
    lb     record;
    k      billkind;
    m      jsonb;
    status integer;
    first  text;
    began  date;
    detail text;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM dbo.billkind WHERE mastertable = lower(trim(coalesce(p_tablename, '')))) THEN
        returnstring00 := '不能记帐：' || coalesce(p_tablename, '') || '不是单据表';
        flagreturn00 := 0;
        RETURN NEXT;
        RETURN;
    END IF;
    PERFORM kv_posting_begin();
    BEGIN
        SELECT * INTO lb FROM kv_lock_bill(p_billid, p_tablename, 'post');
        k := lb.k;
        m := lb.m;
        IF m IS NULL THEN
            PERFORM kv_refuse('单据不存在，不能记帐');
        END IF;
        IF (m->>'flagpost')::integer = 1 THEN
            returnstring00 := '此单据已经记帐，不能重复记帐';
            flagreturn00 := 1;
        ELSE
            SELECT a.status, (SELECT o.optionvalue FROM dbo.accoptions o WHERE o.optionname = 'STARTYYYYMM')
              INTO status, first
              FROM dbo.accinfo a WHERE guid = '0001';
            IF k.handler = 'opening' THEN
                IF status = 1 THEN
                    PERFORM kv_refuse('帐套已经启用，不能再输入仓库库存初始化单据');
                END IF;
            ELSIF coalesce(status, 0) <> 1 THEN
                PERFORM kv_refuse('帐套未启用，不能记帐');
            END IF;
            IF k.closecheck AND m->>'yyyymm' < kv_period() THEN
                PERFORM kv_refuse('单据所属期间' || (m->>'yyyymm') || '已经结帐，不能记帐');
            END IF;
            IF k.closecheck AND EXISTS (SELECT 1 FROM dbo.stockperiod
                                         WHERE closed AND yyyymm = to_char((m->>'billdate')::date, 'YYYYMM')) THEN
                PERFORM kv_refuse('单据日期所在月份' || to_char((m->>'billdate')::date, 'YYYYMM') || '已经结帐，不能记帐');
            END IF;
            -- nothing is booked on a day before the books began: neither the bill's day nor the
            -- day its goods left (a closed month's late paperwork after the start is booked)
            IF k.closecheck AND k.handler <> 'opening' AND kv_is_period(first) THEN
                began := to_date(first, 'YYYYMM');
                IF (m->>'billdate')::date < began THEN
                    PERFORM kv_refuse(format('单据日期%s早于进销存启用期间%s，帐套启用以前的业务不能记帐',
                                             (m->>'billdate')::date, first));
                END IF;
                IF k.handler IN ('coldout', 'transfer', 'sales') AND (m->>'invoicedate')::date < began THEN
                    PERFORM kv_refuse(format('出库日期%s早于进销存启用期间%s，帐套启用以前的业务不能记帐',
                                             (m->>'invoicedate')::date, first));
                END IF;
            END IF;
            PERFORM kv_post_check_values(m, k);
            -- the kinds the store posts all day are called directly, so that the call keeps its plan
            CASE k.handler
                WHEN 'coldin' THEN
                    PERFORM kv_post_coldin(m, k);
                WHEN 'coldout' THEN
                    PERFORM kv_post_coldout(m, k);
                ELSE
                    IF to_regprocedure('kv_post_' || k.handler || '(jsonb,billkind)') IS NULL THEN
                        PERFORM kv_refuse(k.name || '的记帐还没有提供，不能记帐');
                    END IF;
                    EXECUTE format('SELECT kv_post_%s($1, $2)', k.handler) USING m, k;
            END CASE;
            PERFORM kv_balance_flush();
            -- the poster is the session's operator (an owner's session without a login keeps the head's)
            IF k.mastertable = 'storeqgdm' THEN
                UPDATE dbo.storeqgdm x SET flagpost = 1, postdate = now(), postyyyymm = kv_period(),
                                           postseq = nextval('dbo.kv_postseq'), postman = coalesce(kv_operator_name(NULL), x.postman)
                 WHERE x.billid = p_billid;
            ELSIF k.mastertable = 'storeqtckm' THEN
                UPDATE dbo.storeqtckm x SET flagpost = 1, postdate = now(), postyyyymm = kv_period(),
                                            postseq = nextval('dbo.kv_postseq'), postman = coalesce(kv_operator_name(NULL), x.postman)
                 WHERE x.billid = p_billid;
            ELSE
                EXECUTE format('UPDATE dbo.%I SET flagpost = 1, postdate = now(), postyyyymm = $2,
                                              postseq = nextval(''dbo.kv_postseq''), postman = coalesce($3, postman)
                                 WHERE billid = $1', k.mastertable)
                  USING p_billid, kv_period(), kv_operator_name(NULL);
            END IF;
            returnstring00 := '本次记帐成功';
            flagreturn00 := 2;
        END IF;
    EXCEPTION
        WHEN SQLSTATE 'KV001' THEN
            returnstring00 := SQLERRM;
            flagreturn00 := 0;
        WHEN numeric_value_out_of_range OR string_data_right_truncation THEN
            GET STACKED DIAGNOSTICS detail = PG_EXCEPTION_DETAIL;
            PERFORM kv_refuse_overflow(k, m, '记帐', SQLSTATE, SQLERRM, detail);
    END;
    PERFORM kv_posting_end();
    RETURN NEXT;
END $$;

CREATE OR REPLACE FUNCTION store_tally_del(p_billid text, p_tablename text)
RETURNS TABLE (returnstring00 varchar, flagreturn integer) LANGUAGE plpgsql AS $$
DECLARE
    lb record;
    k  billkind;
    m  jsonb;
    b  record;
    d kv_postdelta;
    detail text;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM dbo.billkind WHERE mastertable = lower(trim(coalesce(p_tablename, '')))) THEN
        returnstring00 := '不能取消记帐：' || coalesce(p_tablename, '') || '不是单据表';
        flagreturn := 0;
        RETURN NEXT;
        RETURN;
    END IF;
    PERFORM kv_posting_begin();
    BEGIN
        SELECT * INTO lb FROM kv_lock_bill(p_billid, p_tablename, 'unpost');
        k := lb.k;
        m := lb.m;
        IF m IS NULL THEN
            PERFORM kv_refuse('单据不存在，不能取消记帐');
        END IF;
        IF (m->>'flagpost')::integer IS DISTINCT FROM 1 THEN
            returnstring00 := '此单据没有记帐';
            flagreturn := 1;
        ELSIF coalesce(m->>'postyyyymm', kv_period()) < kv_period() THEN
            returnstring00 := '不是本会计期间的单据，不能取消记帐';
            flagreturn := 1;
        ELSE
            -- the batches the bill brought in or took from, before anything is read of them: a fee
            -- run charging them finishes first, and its charges are then seen and removed
            PERFORM 1 FROM dbo.detailbillflow
              WHERE id IN (SELECT CASE WHEN f.inoutflag = 1 THEN f.id ELSE f.batchrefid::bigint END
                             FROM dbo.detailbillflow f WHERE f.billid = p_billid AND f.billtable = k.mastertable)
              ORDER BY id FOR UPDATE;
            IF k.handler = 'opening' AND (SELECT a.status FROM dbo.accinfo a WHERE guid = '0001') = 1 THEN
                PERFORM kv_refuse('帐套已经启用，不能取消库存初始化单据的记帐');
            END IF;
            -- nothing another posted bill settled, invoiced or executed on this one
            -- (a bill kind without lines, such as a receipt bill, has only its head to look at)
            EXECUTE format('SELECT x.col FROM dbo.kv_postdelta x
                             WHERE NOT (x.billtable = $2 AND x.billid = $1)
                               AND ((x.target = $2 AND x.keyval = $1)%s)
                             LIMIT 1',
                           CASE WHEN k.linestable IS NULL THEN ''
                                ELSE format(' OR (x.target = $3 AND x.keyval IN (SELECT itemno FROM dbo.%I WHERE billid = $1))',
                                            k.linestable) END)
               INTO b USING p_billid, k.mastertable, k.linestable;
            IF b IS NOT NULL THEN
                PERFORM kv_refuse(CASE WHEN b.col IN ('fapiaoamt', 'cgfapiaoamt') THEN '此单据已经开票，不能取消记帐'
                                       WHEN b.col IN ('discamt', 'cgdiscamt') THEN '此单据已经收付款，不能取消记帐'
                                       ELSE '此单据已经被其他单据执行，不能取消记帐' END);
            END IF;
            -- batches this bill brought in must still be whole
            SELECT f.goodsid INTO b FROM dbo.detailbillflow f
             WHERE f.billid = p_billid AND f.billtable = k.mastertable AND f.inoutflag = 1
               AND (f.eqty < f.inqty OR f.equantity < f.inquantity)
             LIMIT 1;
            IF FOUND THEN
                PERFORM kv_refuse('货品' || kv_goods_label(b.goodsid) || '的库存已经出库，不能取消记帐');
            END IF;
            IF to_regprocedure('kv_unpost_check_' || k.handler || '(jsonb,billkind)') IS NOT NULL THEN
                EXECUTE format('SELECT kv_unpost_check_%s($1, $2)', k.handler) USING m, k;
            END IF;

            -- the storage charged on those batches goes with them
            DELETE FROM dbo.clientbillflow c
             USING dbo.detailbillflow f
             WHERE c.batchid = f.id AND f.billid = p_billid AND f.billtable = k.mastertable AND f.inoutflag = 1;
            -- what the bill took goes back into its batches
            FOR b IN SELECT batchrefid::bigint AS batch, sum(outqty) AS q, sum(outquantity) AS w, sum(banshu) AS p,
                            min(billdate) AS day
                       FROM dbo.detailbillflow
                      WHERE billid = p_billid AND billtable = k.mastertable AND inoutflag = -1
                      GROUP BY batchrefid::bigint ORDER BY 1 LOOP
                UPDATE dbo.detailbillflow
                   SET eqty = eqty + b.q, equantity = equantity + b.w, ebanshu = coalesce(ebanshu, 0) + coalesce(b.p, 0),
                       feedone = false, goodsenddate = least(goodsenddate, b.day - 1),
                       feeraw = CASE WHEN b.day - 1 < goodsenddate THEN NULL ELSE feeraw END
                 WHERE id = b.batch;
            END LOOP;
            FOR b IN SELECT storeid, goodsid, clientid,
                            sum(inqty) AS mi, sum(inquantity) AS qi, sum(inamount) AS ai,
                            sum(outqty) AS mo, sum(outquantity) AS qo, sum(outamount) AS ao
                       FROM dbo.detailbillflow
                      WHERE billid = p_billid AND billtable = k.mastertable
                      GROUP BY storeid, goodsid, clientid LOOP
                PERFORM kv_balance_add(b.storeid, b.goodsid, b.clientid, -b.mi, -b.qi, -b.ai, -b.mo, -b.qo, -b.ao);
            END LOOP;
            PERFORM kv_balance_flush();
            DELETE FROM dbo.detailbillflow WHERE billid = p_billid AND billtable = k.mastertable AND inoutflag = 1;
            DELETE FROM dbo.detailbillflow WHERE billid = p_billid AND billtable = k.mastertable;
            DELETE FROM dbo.clientbillflow WHERE billid = p_billid AND billtable = k.mastertable AND batchid IS NULL;
            DELETE FROM dbo.vendorbillflow WHERE billid = p_billid AND billtable = k.mastertable;
            DELETE FROM dbo.bankbillflow WHERE billid = p_billid AND billtable = k.mastertable;
            DELETE FROM dbo.yunshudwbillflow WHERE billid = p_billid AND billtable = k.mastertable;
            FOR d IN SELECT * FROM dbo.kv_postdelta x WHERE x.billid = p_billid AND x.billtable = k.mastertable
                      ORDER BY x.id DESC LOOP
                EXECUTE format('UPDATE dbo.%I SET %I = coalesce(%I, 0) - $2 WHERE %I = $1', d.target, d.col, d.col, d.keycol)
                  USING d.keyval, d.delta;
            END LOOP;
            DELETE FROM dbo.kv_postdelta x WHERE x.billid = p_billid AND x.billtable = k.mastertable;
            IF to_regprocedure('kv_unpost_' || k.handler || '(jsonb,billkind)') IS NOT NULL THEN
                EXECUTE format('SELECT kv_unpost_%s($1, $2)', k.handler) USING m, k;
            END IF;
            -- the name is the session's operator's, as after posting
            EXECUTE format('UPDATE dbo.%I SET flagpost = 0, postdate = NULL, postyyyymm = NULL, postseq = NULL,
                                          postman = coalesce($2, postman)
                             WHERE billid = $1', k.mastertable) USING p_billid, kv_operator_name(NULL);
            returnstring00 := '本次取消记帐成功';
            flagreturn := 2;
        END IF;
    EXCEPTION
        WHEN SQLSTATE 'KV001' THEN
            returnstring00 := SQLERRM;
            flagreturn := 0;
        WHEN numeric_value_out_of_range OR string_data_right_truncation THEN
            GET STACKED DIAGNOSTICS detail = PG_EXCEPTION_DETAIL;
            PERFORM kv_refuse_overflow(k, m, '取消记帐', SQLSTATE, SQLERRM, detail);
    END;
    PERFORM kv_posting_end();
    RETURN NEXT;
END $$;
