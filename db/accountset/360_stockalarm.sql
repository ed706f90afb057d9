-- The purchase order of the stock alarm: one open order (made by the session's operator on the
-- given day) with a line per goods item whose stock lies below its minimum, for the pieces up to its
-- maximum (up to the minimum when it has none), weighed in tons from the goods' kilograms a piece.
-- The vendor is left for the buyer to choose.
CREATE OR REPLACE FUNCTION storeledger_bj_creat_cgdd(p_yyyymm text, p_sysdate text, p_makeman text)
RETURNS TABLE (returnstring varchar) LANGUAGE plpgsql AS $$
DECLARE
    who   text := kv_operator_name(p_makeman);
    day   date := coalesce(kv_arg_date(p_sysdate, '业务日期'), current_date);
    id    text;
    code  text;
    n     integer := 0;
    r     record;
BEGIN
    PERFORM kv_require_right('new', 'storecgddm');
    id := (SELECT r_keyvalue FROM getkeyvalue('STORECGDDM'));
    code := (SELECT bill_no_selfd FROM get_bill_no('STORECGDDM', p_sysdate, 'CD'));
    INSERT INTO dbo.storecgddm (billid, code, billtype, billdate, yyyymm, makeman, yunfeizhifufx, memo)
    VALUES (id, code, 103, day, coalesce(nullif(trim(p_yyyymm), ''), kv_period()), who, '我方支付运费', '库存报警生成');
    FOR r IN SELECT b.goodsid, b.meqty, b.downqty, b.topqty, g.danzhong
               FROM storeledger_bj(p_yyyymm, 1) b JOIN dbo.goods g ON g.goodsid = b.goodsid ORDER BY g.code LOOP
        -- a quantity its line cannot hold (stock limits of a goods item past every order) names
        -- the goods; the run then makes no order
        BEGIN
            INSERT INTO dbo.storecgddd (itemno, billid, goodsid, pricetype, unitqty, quantity)
            SELECT k.r_keyvalue, id, r.goodsid, 0, q, round(kv_tons(q * coalesce(r.danzhong, 0)), 3)
              FROM getkeyvalue('STORECGDDD') k,
                   LATERAL (SELECT CASE WHEN coalesce(r.topqty, 0) > r.downqty THEN r.topqty ELSE r.downqty END - r.meqty AS q) x;
        EXCEPTION WHEN data_exception OR check_violation THEN
            RAISE EXCEPTION '%', format('生成采购订单没有完成：货品%s的订货数量超出了采购订单能保存的范围，请检查该货品的库存上限和下限',
                                        kv_goods_label(r.goodsid)) USING ERRCODE = 'KV001';
        END;
        n := n + 1;
    END LOOP;
    IF n = 0 THEN
        DELETE FROM dbo.storecgddm WHERE billid = id;
        returnstring := '没有低于最低库存的货品，未生成采购订单';
    ELSE
        returnstring := '已生成采购订单' || code || '，共' || n || '种货品';
    END IF;
    RETURN NEXT;
END $$;
