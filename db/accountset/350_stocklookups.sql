-- Prices and stock as the bill windows and their pick dialogs ask for them. Text filters of the
-- dialogs pass "GGGG" (or nothing) for "no filter"; store "0000" means all stores.

-- Does a shelf code match the slot filter of the dialogs (e.g. "3行-2层", "1行A区")? Every part
-- (a value followed by 行, 列, 层, 区 or 号) must be a part of the code.
CREATE OR REPLACE FUNCTION kv_slot_match(p_code text, p_filter text) RETURNS boolean LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    part text;
BEGIN
    IF kv_unset(p_filter) THEN
        RETURN true;
    END IF;
    FOR part IN SELECT (regexp_matches(p_filter, '([^-行列层区号]+[行列层区号])', 'g'))[1] LOOP
        IF coalesce(p_code, '') !~ ('(^|[^0-9A-Za-z])' || regexp_replace(part, E'([.^$*+?()\\[\\]{}|\\\\])', E'\\\\\\1', 'g')) THEN
            RETURN false;
        END IF;
    END LOOP;
    RETURN true;
END $$;

-- The storage prices of a goods item under a rented-storage contract: the contract's line for
-- the goods' tariff category, else the tariff itself; 0 and 0 when neither is known.
CREATE OR REPLACE FUNCTION get_unitprice(p_goodsid text, p_hetongbillid text)
RETURNS TABLE (unitprice numeric, chaoqiprice numeric) LANGUAGE plpgsql STABLE AS $$
DECLARE
    tariff text;
BEGIN
    SELECT g.goodstypedjid INTO tariff FROM dbo.goods g WHERE g.goodsid = p_goodsid;
    SELECT d.unitprice, d.chaoqiprice INTO unitprice, chaoqiprice
      FROM dbo.storezchyd d
     WHERE d.billid = p_hetongbillid AND d.goodstypedjid = tariff
     ORDER BY d.itemno LIMIT 1;
    IF NOT FOUND THEN
        SELECT t.unitprice, t.chaoqiprice INTO unitprice, chaoqiprice
          FROM dbo.goodstypedj t WHERE t.goodstypedjid = tariff;
    END IF;
    unitprice := coalesce(unitprice, 0);
    chaoqiprice := coalesce(chaoqiprice, 0);
    RETURN NEXT;
END $$;

-- The price of a fee item under a contract: kind 1 rented storage, kind 2 package storage; the
-- fee item's list price when the contract has no line for it; 0 when nothing is known.
CREATE OR REPLACE FUNCTION get_zafeiprice(p_zafeidjid text, p_hetongbillid text, p_heyuetype integer)
RETURNS TABLE (unitprice numeric) LANGUAGE plpgsql STABLE AS $$
BEGIN
    IF p_heyuetype = 1 THEN
        SELECT s.unitprice INTO unitprice FROM dbo.storezchys s
         WHERE s.billid = p_hetongbillid AND s.zafeidjid = p_zafeidjid ORDER BY s.itemno LIMIT 1;
    ELSIF p_heyuetype = 2 THEN
        SELECT s.unitprice INTO unitprice FROM dbo.storebchys s
         WHERE s.billid = p_hetongbillid AND s.zafeidjid = p_zafeidjid ORDER BY s.itemno LIMIT 1;
    END IF;
    IF unitprice IS NULL THEN
        SELECT z.unitprice INTO unitprice FROM dbo.zafeidj z WHERE z.zafeidjid = p_zafeidjid;
    END IF;
    unitprice := coalesce(unitprice, 0);
    RETURN NEXT;
END $$;

-- Stock by shelf slot of a client: one row per batch that still holds pieces, oldest first. The
-- goods type filter takes a goods type code (its goods and those below it) or a tariff category's
-- code (the goods charged by it).
CREATE OR REPLACE FUNCTION storeledgerhuojia(p_storeid text, p_yyyymm text, p_lcode text, p_goodscode text,
                                             p_goodsname text, p_clientid text, p_huajiacode text DEFAULT 'GGGG')
RETURNS TABLE (storeidhuojiaid varchar, storeid varchar, huojiaid varchar, huojiacode varchar, batchrefid varchar,
               goodsid varchar, clientid varchar, eqty numeric, danzhong numeric, zhongliangdanwei varchar,
               ezongzhong numeric, goodsdate timestamp, goodsenddate date, ebanshu numeric, dantiji numeric,
               ezongtiji numeric, jijiashuliang varchar, tijidanwei varchar, jifeisuanfa integer,
               unitprice numeric, chaoqiprice numeric)
LANGUAGE sql STABLE AS $$
    SELECT d.storeidhuojiaid, d.storeid, d.huojiaid, h.code, d.id::text::varchar, d.goodsid, d.clientid, d.eqty,
           d.danzhong, d.zhongliangdanwei, round(d.eqty * coalesce(d.danzhong, 0), 3), d.goodsdate, kv_charged_through(d),
           d.ebanshu, d.dantiji, round(d.eqty * coalesce(d.dantiji, 0), 4), d.jijiashuliang, d.tijidanwei, d.jifeisuanfa,
           d.unitprice, d.chaoqiprice
      FROM dbo.detailbillflow d
      JOIN dbo.goods g ON g.goodsid = d.goodsid
      LEFT JOIN dbo.huojia h ON h.huojiaid = d.huojiaid
     WHERE d.inoutflag = 1 AND d.eqty > 0
       AND (kv_unset(p_storeid) OR trim(p_storeid) = '0000' OR d.storeid = trim(p_storeid))
       AND (kv_unset(p_clientid) OR d.clientid = trim(p_clientid))
       AND (kv_text_starts(g.lcode, p_lcode)
            OR g.goodstypedjid IN (SELECT t.goodstypedjid FROM dbo.goodstypedj t WHERE t.code = trim(p_lcode)))
       AND kv_text_has(g.code, trim(p_goodscode)) AND kv_text_has(g.name, trim(p_goodsname))
       AND kv_slot_match(h.code, p_huajiacode)
     ORDER BY d.storeidhuojiaid, d.goodsdate, d.id
$$;

-- The slots of a store with what lies on them (an empty slot once, with no goods).
CREATE OR REPLACE FUNCTION storeledgerhuojia_2013(p_storeid text, p_huajiacode text DEFAULT 'GGGG')
RETURNS TABLE (storeidhuojiaid varchar, storeid varchar, huojiaid varchar, storename varchar, huojiacode varchar,
               goodsid varchar, danzhong numeric, eqty numeric, xianeqty numeric)
LANGUAGE sql STABLE AS $$
    SELECT v.storeidhuojiaid, v.storeid, v.huojiaid, v.storename, v.huojiacode, s.goodsid, s.danzhong, s.eqty,
           NULL::numeric
      FROM dbo.view_storehuojia v
      LEFT JOIN (SELECT d.storeidhuojiaid, d.goodsid, max(d.danzhong) AS danzhong, sum(d.eqty) AS eqty
                   FROM dbo.detailbillflow d
                  WHERE d.inoutflag = 1 AND d.eqty > 0
                  GROUP BY d.storeidhuojiaid, d.goodsid) s ON s.storeidhuojiaid = v.storeidhuojiaid
     WHERE (kv_unset(p_storeid) OR trim(p_storeid) = '0000' OR v.storeid = trim(p_storeid))
       AND kv_slot_match(v.huojiacode, p_huajiacode)
     ORDER BY v.storecode, v.huojiacode, s.goodsid
$$;

-- The slots a client occupies, with the goods and pieces on each.
CREATE OR REPLACE FUNCTION clienthuojiazhanyong(p_yyyymm text, p_clientid text)
RETURNS TABLE (clientid varchar, storeidhuojiaid varchar, goodsid varchar, danzhong numeric, eqty numeric)
LANGUAGE sql STABLE AS $$
    SELECT d.clientid, d.storeidhuojiaid, d.goodsid, max(d.danzhong), sum(d.eqty)
      FROM dbo.detailbillflow d
     WHERE d.inoutflag = 1 AND d.eqty > 0 AND d.clientid = trim(p_clientid)
     GROUP BY d.clientid, d.storeidhuojiaid, d.goodsid
     ORDER BY d.storeidhuojiaid, d.goodsid
$$;

-- Package-storage contracts that are posted, with their client.
CREATE VIEW view_storebchym_client AS
SELECT m.billid, m.code, m.clientid, m.hetongbh, m.begindate, m.enddate, m.zucangtype, m.zucangprice,
       m.zucangqty, c.code AS clientcode, c.name AS clientname
  FROM dbo.storebchym m
  JOIN dbo.client c ON c.clientid = m.clientid
 WHERE m.flagpost = 1;

-- The slots under a client's running package-storage contracts, with what lies on them.
CREATE OR REPLACE FUNCTION clienthuojiabaocang(p_clientid text, p_huajiacode text DEFAULT 'GGGG')
RETURNS TABLE (storeidhuojiaid varchar, storename varchar, huojiacode varchar, goodsid varchar,
               danzhong numeric, eqty numeric, hetongbh varchar)
LANGUAGE sql STABLE AS $$
    SELECT v.storeidhuojiaid, v.storename, v.huojiacode, s.goodsid, s.danzhong, s.eqty, m.hetongbh
      FROM dbo.storebchym m
      JOIN dbo.storebchyd l ON l.billid = m.billid
      JOIN dbo.view_storehuojia v ON v.storeidhuojiaid = l.storeid
      LEFT JOIN (SELECT d.storeidhuojiaid, d.goodsid, max(d.danzhong) AS danzhong, sum(d.eqty) AS eqty
                   FROM dbo.detailbillflow d
                  WHERE d.inoutflag = 1 AND d.eqty > 0 AND d.clientid = trim(p_clientid)
                  GROUP BY d.storeidhuojiaid, d.goodsid) s ON s.storeidhuojiaid = v.storeidhuojiaid
     WHERE m.flagpost = 1 AND m.clientid = trim(p_clientid) AND coalesce(m.enddate, current_date) >= current_date
       AND kv_slot_match(v.huojiacode, p_huajiacode)
     ORDER BY v.storecode, v.huojiacode
$$;

-- Stock of a goods item: at a store or slot, the company's own; at a client, all of the client's.
CREATE OR REPLACE FUNCTION kv_stock_of(p_where text, p_goodsid text, OUT pieces numeric, OUT weight numeric)
LANGUAGE plpgsql STABLE AS $$
DECLARE
    loc record;
BEGIN
    SELECT * INTO loc FROM kv_location(trim(p_where));
    IF loc.storeid IS NOT NULL THEN
        SELECT coalesce(sum(d.eqty), 0), coalesce(sum(d.equantity), 0) INTO pieces, weight
          FROM kv_batches_at(p_goodsid, '9999', trim(p_where)) d;
    ELSE
        SELECT coalesce(sum(d.eqty), 0), coalesce(sum(d.equantity), 0) INTO pieces, weight
          FROM dbo.detailbillflow d
         WHERE d.inoutflag = 1 AND d.eqty > 0 AND d.goodsid = p_goodsid AND d.clientid = trim(p_where);
    END IF;
END $$;

-- The lookups below answer windows that show or compare the weight in tons.
CREATE OR REPLACE FUNCTION get_mqty_eqty_2011(p_goodsid text, p_storeid text)
RETURNS TABLE (meqty numeric, eqty numeric) LANGUAGE sql STABLE AS $$
    SELECT s.pieces, kv_tons(s.weight) FROM kv_stock_of(p_storeid, p_goodsid) s
$$;

CREATE OR REPLACE FUNCTION getgoodsidmeqty(p_storeid text, p_goodsid text, p_yyyymm text DEFAULT NULL)
RETURNS TABLE (meqty numeric) LANGUAGE sql STABLE AS $$
    SELECT s.pieces FROM kv_stock_of(p_storeid, p_goodsid) s
$$;

CREATE OR REPLACE FUNCTION getgoodsideqty(p_storeid text, p_goodsid text, p_yyyymm text DEFAULT NULL)
RETURNS TABLE (eqty numeric) LANGUAGE sql STABLE AS $$
    SELECT kv_tons(s.weight) FROM kv_stock_of(p_storeid, p_goodsid) s
$$;

-- Unit cost of the company's stock of a goods item in a store (per weight).
CREATE OR REPLACE FUNCTION get_eprice(p_goodsid text, p_storeid text)
RETURNS TABLE (eprice numeric) LANGUAGE sql STABLE AS $$
    SELECT coalesce((SELECT CASE WHEN sum(b.eqty) <> 0 THEN round(sum(b.eamount) / sum(b.eqty), 6)
                                 WHEN sum(b.meqty) <> 0 THEN round(sum(b.eamount) / sum(b.meqty), 6) END
                       FROM dbo.storebalance b
                      WHERE b.yyyymm = kv_period() AND b.goodsid = p_goodsid AND b.clientid = '9999'
                        AND (kv_unset(p_storeid) OR trim(p_storeid) = '0000' OR b.storeid = trim(p_storeid))), 0)
$$;

-- Sales quotes of a goods item: per weight and per piece.
CREATE OR REPLACE FUNCTION getxsprice(p_goodsid text)
RETURNS TABLE (dxsprice numeric, mxsprice numeric) LANGUAGE sql STABLE AS $$
    SELECT coalesce(g.dsprice, 0), coalesce(g.mqtysprice, 0) FROM dbo.goods g WHERE g.goodsid = p_goodsid
    UNION ALL
    SELECT 0, 0 WHERE NOT EXISTS (SELECT 1 FROM dbo.goods g WHERE g.goodsid = p_goodsid)
$$;

-- Highest, lowest and average sales (XS) and purchase (CG) prices of a goods item from its posted
-- lines, per weight (D) and per piece (M), and the company's stock.
CREATE OR REPLACE FUNCTION getallprice(p_goodsid text)
RETURNS TABLE (dxstopprice numeric, dxsdownprice numeric, dxsavgprice numeric,
               mxstopprice numeric, mxsdownprice numeric, mxsavgprice numeric,
               dcgtopprice numeric, dcgdownprice numeric, dcgavgprice numeric,
               mcgtopprice numeric, mcgdownprice numeric, mcgavgprice numeric,
               meqty numeric, eqty numeric)
LANGUAGE sql STABLE AS $$
    WITH xs AS (SELECT d.pricetype, d.unitprice FROM dbo.storexsckd d JOIN dbo.storexsckm m ON m.billid = d.billid
                 WHERE m.flagpost = 1 AND d.goodsid = p_goodsid AND d.unitprice IS NOT NULL),
         cg AS (SELECT d.pricetype, d.unitprice FROM dbo.storecgrkd d JOIN dbo.storecgrkm m ON m.billid = d.billid
                 WHERE m.flagpost = 1 AND d.goodsid = p_goodsid AND d.unitprice IS NOT NULL),
         st AS (SELECT coalesce(sum(d.eqty), 0) AS pieces, coalesce(sum(d.equantity), 0) AS weight
                  FROM dbo.detailbillflow d
                 WHERE d.inoutflag = 1 AND d.eqty > 0 AND d.goodsid = p_goodsid AND d.clientid = '9999')
    SELECT coalesce((SELECT max(unitprice) FROM xs WHERE pricetype = 1), 0),
           coalesce((SELECT min(unitprice) FROM xs WHERE pricetype = 1), 0),
           coalesce((SELECT round(avg(unitprice), 6) FROM xs WHERE pricetype = 1), 0),
           coalesce((SELECT max(unitprice) FROM xs WHERE pricetype = 0), 0),
           coalesce((SELECT min(unitprice) FROM xs WHERE pricetype = 0), 0),
           coalesce((SELECT round(avg(unitprice), 6) FROM xs WHERE pricetype = 0), 0),
           coalesce((SELECT max(unitprice) FROM cg WHERE pricetype = 1), 0),
           coalesce((SELECT min(unitprice) FROM cg WHERE pricetype = 1), 0),
           coalesce((SELECT round(avg(unitprice), 6) FROM cg WHERE pricetype = 1), 0),
           coalesce((SELECT max(unitprice) FROM cg WHERE pricetype = 0), 0),
           coalesce((SELECT min(unitprice) FROM cg WHERE pricetype = 0), 0),
           coalesce((SELECT round(avg(unitprice), 6) FROM cg WHERE pricetype = 0), 0),
           st.pieces, kv_tons(st.weight)
      FROM st
$$;

-- Stock alarm: goods whose stock is below their minimum (flag 1), above their maximum (2), or
-- either (3). Stock counts the company's own pieces; the limits are goods' DOWNQTY and TOPQTY.
CREATE OR REPLACE FUNCTION storeledger_bj(p_yyyymm text, p_flag integer)
RETURNS TABLE (goodsid varchar, meqty numeric, eqty numeric, downqty numeric, topqty numeric)
LANGUAGE sql STABLE AS $$
    SELECT g.goodsid, coalesce(s.pieces, 0), kv_tons(s.weight), g.downqty, g.topqty
      FROM dbo.goods g
      LEFT JOIN (SELECT d.goodsid, sum(d.eqty) AS pieces, sum(d.equantity) AS weight
                   FROM dbo.detailbillflow d WHERE d.inoutflag = 1 AND d.eqty > 0 AND d.clientid = '9999'
                  GROUP BY d.goodsid) s ON s.goodsid = g.goodsid
     WHERE (p_flag IN (1, 3) AND coalesce(g.downqty, 0) > 0 AND coalesce(s.pieces, 0) < g.downqty)
        OR (p_flag IN (2, 3) AND coalesce(g.topqty, 0) > 0 AND coalesce(s.pieces, 0) > g.topqty)
     ORDER BY g.code
$$;

-- The purchase price a new purchase inbound line starts from: the unit price of the goods'
-- latest posted purchase inbound line with the same pricing (1 per weight, 0 per piece);
-- no row when the goods were never bought so.
CREATE OR REPLACE FUNCTION get_cgprice(p_goodsid text, p_pricetype integer)
RETURNS TABLE (unitprice numeric) LANGUAGE sql STABLE AS $$
    SELECT d.unitprice
      FROM dbo.storecgrkd d JOIN dbo.storecgrkm m ON m.billid = d.billid
     WHERE m.flagpost = 1 AND d.goodsid = p_goodsid AND d.unitprice IS NOT NULL
       AND coalesce(d.pricetype, 1) = coalesce(p_pricetype, 1)
     ORDER BY m.billdate DESC, m.code DESC, d.itemno DESC
     LIMIT 1
$$;
