-- What the stock report windows read: the current stock by goods, and the bills of a stock
-- period in the order they were posted. Text filters pass "GGGG" (or nothing) for "no filter";
-- store "0000" means all stores.

-- Current stock by goods: what the posted bills left in the batches of the stock flow (every
-- owner's goods in the stores), with the goods still in transit on posted purchase orders and
-- the goods' sales quotes. Weights in tons. `eprice` is the goods' cost per ton in those stores,
-- get_eprice's cost answered with the rows in one statement instead of once a row: the open period's
-- balance of the company's own goods (owner 9999), amount over weight; 0 where the company holds
-- none, and NULL for an operator who may not see cost prices (kv_cost_visible). The window
-- values every row's stock at it, the clients' goods too. Zero flag 1 lists
-- goods whose stock weight is 0 as well; store flag 1 leaves out the reserved-goods stores
-- (liuhflag 1) when all stores are asked for.
-- Whether the session's operator may see cost prices (users.cbpriceqx 1), as the window he is
-- given shows them; the owner's sessions may.
CREATE OR REPLACE FUNCTION kv_cost_visible() RETURNS boolean LANGUAGE sql STABLE AS $$
    SELECT dbo.kv_owner_session()
        OR coalesce((SELECT u.cbpriceqx = 1 FROM dbo.users u WHERE u.userid = dbo.kv_session_user()), false)
$$;

DROP FUNCTION IF EXISTS storeledger(text, text, text, text, text, integer, text, integer, text, text, integer);
CREATE OR REPLACE FUNCTION storeledger(p_storeid text, p_yyyymm text, p_lcode text, p_goodscode text, p_goodsname text,
                                       p_inf_costingtypeid integer, p_modelname text, p_zeroflag integer,
                                       p_specname text, p_makearea text, p_storeidflag integer)
RETURNS TABLE (goodsid varchar, unitqty numeric, eqty numeric, zaituunitqty numeric, zaituquantity numeric,
               dsprice numeric, dspricetax numeric, mqtysprice numeric, eprice numeric)
LANGUAGE sql STABLE AS $$
    WITH stores AS (
        SELECT s.storeid FROM dbo.store s
         WHERE CASE WHEN kv_unset(p_storeid) OR trim(p_storeid) IN ('0000', '全部')
                    THEN coalesce(p_storeidflag, 0) = 0 OR s.liuhflag <> 1
                    ELSE s.storeid = trim(p_storeid) END),
    stock AS (
        SELECT d.goodsid, sum(d.eqty) AS pieces, sum(d.equantity) AS weight
          FROM dbo.detailbillflow d
         WHERE d.inoutflag = 1 AND (d.eqty <> 0 OR d.equantity <> 0) AND d.storeid IN (SELECT storeid FROM stores)
         GROUP BY d.goodsid),
    own AS (
        SELECT b.goodsid, sum(b.eqty) AS weight, sum(b.eamount) AS amount
          FROM dbo.storebalance b
         WHERE b.yyyymm = kv_period() AND b.clientid = '9999' AND b.storeid IN (SELECT storeid FROM stores)
         GROUP BY b.goodsid),
    transit AS (
        SELECT l.goodsid,
               sum(greatest(coalesce(l.unitqty, 0) - coalesce(l.wcunitqty, 0) - coalesce(l.zzunitqty, 0), 0)) AS pieces,
               -- order lines keep tons, as the flows' kilograms below
               kv_kg(sum(greatest(coalesce(l.quantity, 0) - coalesce(l.wcquantity, 0) - coalesce(l.zzquantity, 0), 0))) AS weight
          FROM dbo.storecgddd l
          JOIN dbo.storecgddm m ON m.billid = l.billid
         WHERE m.flagpost = 1 AND coalesce(m.sflag, 0) = 0
           AND coalesce(nullif(l.storeid, ''), m.storeid) IN (SELECT storeid FROM stores)
         GROUP BY l.goodsid)
    SELECT g.goodsid, coalesce(s.pieces, 0), kv_tons(s.weight), coalesce(t.pieces, 0), kv_tons(t.weight),
           g.dsprice, g.dspricetax, g.mqtysprice,
           CASE WHEN NOT (SELECT dbo.kv_cost_visible()) THEN NULL
                WHEN kv_tons(o.weight) <> 0 THEN round(o.amount / kv_tons(o.weight), 6) ELSE 0 END
      FROM dbo.goods g
      LEFT JOIN stock s ON s.goodsid = g.goodsid
      LEFT JOIN transit t ON t.goodsid = g.goodsid
      LEFT JOIN own o ON o.goodsid = g.goodsid
     WHERE (s.goodsid IS NOT NULL OR t.goodsid IS NOT NULL OR coalesce(p_zeroflag, 0) = 1)
       AND (coalesce(p_zeroflag, 0) = 1 OR coalesce(s.weight, 0) <> 0)
       AND (kv_text_starts(g.lcode, p_lcode)
            OR g.goodstypedjid IN (SELECT t.goodstypedjid FROM dbo.goodstypedj t WHERE t.code = trim(p_lcode)))
       AND kv_text_has(g.code, p_goodscode) AND kv_text_has(g.name, p_goodsname)
       AND kv_text_has(g.modelname, p_modelname) AND kv_text_has(g.specname, p_specname)
       AND kv_text_has(g.makearea, p_makearea)
       AND (coalesce(p_inf_costingtypeid, 0) = 0 OR g.inf_costingtypeid = p_inf_costingtypeid)
     ORDER BY g.code
$$;

-- The periods with stock movements, newest first: a walk down the flow's period index, one
-- step per period, instead of reading every flow row.
CREATE OR REPLACE FUNCTION kv_flow_periods() RETURNS TABLE (yyyymm char(6)) LANGUAGE sql STABLE AS $$
    WITH RECURSIVE p(m) AS (
        (SELECT d.yyyymm FROM dbo.detailbillflow d WHERE d.yyyymm IS NOT NULL ORDER BY d.yyyymm DESC LIMIT 1)
        UNION ALL
        SELECT (SELECT d.yyyymm FROM dbo.detailbillflow d WHERE d.yyyymm < p.m ORDER BY d.yyyymm DESC LIMIT 1)
          FROM p WHERE p.m IS NOT NULL)
    SELECT m FROM p WHERE m IS NOT NULL
$$;

-- The bills posted in a stock period, in the order they were posted (every bill kind).
CREATE OR REPLACE FUNCTION yyyymmpostbill(p_yyyymm text)
RETURNS TABLE (id bigint, billid varchar, billtype integer, billcode varchar, billdate date, vendorid varchar,
               clientid varchar, empid varchar, bumenid varchar, oldbillcode varchar, makeman varchar,
               postman varchar, memo varchar)
LANGUAGE plpgsql STABLE AS $$
DECLARE
    parts text[];
    k record;
BEGIN
    FOR k IN SELECT mastertable FROM dbo.billkind ORDER BY mastertable LOOP
        parts := parts || format('SELECT postseq, billid, billtype, code, billdate, vendorid, clientid, empid, bumenid, '
                                 'oldbillcode, makeman, postman, memo FROM dbo.%I WHERE flagpost = 1 AND postyyyymm = $1::bpchar',
                                 k.mastertable);
    END LOOP;
    IF parts IS NULL THEN
        RETURN;
    END IF;
    RETURN QUERY EXECUTE
        'SELECT row_number() OVER (ORDER BY b.postseq)::bigint, b.billid::varchar, b.billtype, b.code::varchar, b.billdate, '
        'b.vendorid::varchar, b.clientid::varchar, b.empid::varchar, b.bumenid::varchar, b.oldbillcode::varchar, '
        'b.makeman::varchar, b.postman::varchar, b.memo::varchar FROM ('
        || array_to_string(parts, ' UNION ALL ')
        || ') AS b(postseq, billid, billtype, code, billdate, vendorid, clientid, empid, bumenid, oldbillcode, makeman, postman, memo) '
           'ORDER BY b.postseq'
        USING trim(coalesce(p_yyyymm, ''));
END $$;
