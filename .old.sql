CREATE OR REPLACE FUNCTION kv_post_check_values_old(m jsonb, k billkind) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    day    date := (m->>'billdate')::date;
    bad    record;
    lines  numeric;
    amt    numeric := coalesce((m->>'amt')::numeric, 0);
    waived numeric := coalesce((m->>'mianamt')::numeric, 0);
    side   text;
    advance integer := CASE WHEN k.handler = 'receipt' THEN 5 ELSE 2 END;
BEGIN
    IF day IS NULL THEN
        PERFORM kv_refuse('单据日期不能为空，不能记帐');
    ELSIF day NOT BETWEEN kv_date_min() AND kv_date_max() THEN
        PERFORM kv_refuse(format('单据日期%s不在1990-01-01至2099-12-31之间，不能记帐', day));
    END IF;
    IF NOT coalesce(kv_is_period(m->>'yyyymm'), false) THEN
        PERFORM kv_refuse(format('单据的会计期间“%s”不是有效的年月，不能记帐', coalesce(m->>'yyyymm', '')));
    END IF;
    -- the goods a bill brings into stock were stored on or before the bill's day (the storage
    -- bills' windows show the date; the others leave it empty, and posting takes the bill's)
    IF k.handler IN ('coldin', 'purchase', 'opening', 'otherin', 'processing', 'cutting', 'stocktake') THEN
        EXECUTE format('SELECT l.goodsid, l.goodsdate::date AS stored FROM dbo.%I l
                         WHERE l.billid = $1 AND (l.goodsdate::date > $2 OR l.goodsdate < $3)
                         ORDER BY l.itemno LIMIT 1', k.linestable)
           INTO bad USING m->>'billid', day, kv_date_min();
        IF bad.stored > day THEN
            PERFORM kv_refuse(format('货品%s的存放日期%s晚于单据日期%s，不能记帐', kv_goods_label(bad.goodsid), bad.stored, day));
        ELSIF bad.stored IS NOT NULL THEN
            PERFORM kv_refuse(format('货品%s的存放日期%s不在1990-01-01至2099-12-31之间，不能记帐',
                                     kv_goods_label(bad.goodsid), bad.stored));
        END IF;
    END IF;
    -- a receipt, payment or invoice register settles with its lines what its head says
    IF k.handler IN ('receipt', 'payment', 'salesinvoice', 'purchaseinvoice') THEN
        EXECUTE format('SELECT coalesce(sum(amt), 0) FROM dbo.%I WHERE billid = $1', k.linestable)
           INTO lines USING m->>'billid';
        side := CASE WHEN k.handler = 'receipt' THEN '收款' ELSE '付款' END;
        IF k.handler IN ('salesinvoice', 'purchaseinvoice') THEN
            IF amt <> lines THEN
                PERFORM kv_refuse(format('发票金额%s和发票明细项总金额%s不相等，不能记帐', trim_scale(amt), trim_scale(lines)));
            END IF;
        ELSIF coalesce((m->>'sfktype')::integer, 0) = advance THEN
            -- an advance settles no bill
            IF lines <> 0 THEN
                PERFORM kv_refuse(format('预%s不冲销单据，%s明细项的本次金额合计应为0（现为%s），不能记帐',
                                         side, side, trim_scale(lines)));
            END IF;
        ELSIF amt + waived <> lines THEN
            PERFORM kv_refuse(format('%s金额%s（免%s金额%s）和%s明细项总金额%s不相等，不能记帐',
                                     side, trim_scale(amt), left(side, 1), trim_scale(waived), side, trim_scale(lines)));
        END IF;
    END IF;
END $$;

