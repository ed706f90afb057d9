-- What the stock, sales and purchase report windows read. Only posted bills count. Weights are
-- shown in tons (kv_tons), amounts are the amounts the bills booked (kv_line_amount), returns
-- count negative, and goods, client, vendor and slot names come with the rows, so a window
-- does no look-up per row. Filters come from the vocabulary of 345_reportfilters.sql.

-- Goods lines of the posted bills with their head: one row per line, from one generated union.
-- `sign` is -1 for returns; `storeid` is the store of the line's slot, `slotid` the slot;
-- `weight` is in kilograms. The cold-storage bills move clients' goods: their line price is a
-- storage tariff, so they carry no goods amount.
DO $$
DECLARE
    parts text[];
    k record;
    -- the weight a line's price is per and its goods amount as posting books them (kv_line_priced,
    -- kv_line_amount)
    booked constant text := 'coalesce(nullif(l.quantity, 0), coalesce(l.unitqty, 0) * coalesce(l.danzhong, 0))';
    basis text := 'coalesce(l.disc, 100) * 0.01 * coalesce(%s, 0) * CASE WHEN coalesce(l.pricetype, 1) = 0 '
                  'THEN coalesce(l.unitqty, 0) ELSE ' || booked || ' END';
    -- a line that does not repeat the weight per piece (transfers, loose-storage outbound) weighs
    -- by the batch it took from, else by the goods' own
    -- (kilograms: a line's QUANTITY is in tons)
    weight constant text := 'CASE WHEN coalesce(l.quantity, 0) <> 0 THEN kv_kg(l.quantity) '
                            'ELSE coalesce(l.unitqty, 0) * coalesce(nullif(l.danzhong, 0), '
                            '(SELECT f.inquantity / nullif(f.inqty, 0) FROM dbo.detailbillflow f '
                            '  WHERE f.id = CASE WHEN l.batchrefid ~ ''^[0-9]+$'' THEN l.batchrefid::bigint END), '
                            '(SELECT g.danzhong FROM dbo.goods g WHERE g.goodsid = l.goodsid), 0) END';
    amt text;
    taxamt text;
    cost text;
BEGIN
    FOR k IN SELECT * FROM (VALUES
            ('storexsckm', 'storexsckd', 1, 'l.unitprice', 'l.cbamt'),
            ('storezfdm', 'storezfdd', 1, 'l.unitprice', 'coalesce(l.cbamt, %amt(l.cgunitprice)%)'),
            ('storecgrkm', 'storecgrkd', 1, 'l.unitprice', 'l.cbamt'),
            ('storecgthm', 'storecgthd', -1, 'l.unitprice', 'l.cbamt'),
            ('storeqtrkm', 'storeqtrkd', 1, 'l.unitprice', 'l.cbamt'),
            ('storeckdbm', 'storeckdbd', 1, 'l.unitprice', 'l.cbamt'),
            ('storeckpdm', 'storeckpdd', 1, '0', 'l.cbamt'),
            ('storexsddm', 'storexsddd', 1, 'l.unitprice', 'l.cbamt'),
            ('storecgddm', 'storecgddd', 1, 'l.unitprice', 'l.cbamt'),
            ('storeqgdm', 'storeqgdd', 1, '0', 'l.cbamt'),
            ('storeqtckm', 'storeqtckd', 1, '0', 'l.cbamt'),
            ('storebcrkm', 'storebcrkd', 1, '0', 'l.cbamt'),
            ('storebcckm', 'storebcckd', 1, '0', 'l.cbamt')) AS t(master, lines, sign, price, cost)
    LOOP
        amt := format('kv_money(' || basis || ')', k.price);
        taxamt := format('CASE WHEN coalesce(l.taxrate, 0) = 0 THEN %s ELSE kv_money(' || basis
                         || ' * (l.taxrate + 100) / 100) END', amt, k.price);
        cost := replace(k.cost, '%amt(l.cgunitprice)%', format('kv_money(' || basis || ')', 'l.cgunitprice'));
        parts := parts || format(
            'SELECT %L::varchar AS billtable, m.billid, m.billtype, m.code, m.billdate, m.yyyymm, m.clientid, m.clientflag, '
            'coalesce(nullif(m.newclientid, ''''), m.clientid)::varchar AS newclientid, m.vendorid, m.empid, m.bumenid, '
            'm.oldbillcode, coalesce(m.sflag, 0) AS sflag, l.itemno, l.goodsid, l.storeid AS slotid, l.instoreid AS inslotid, '
            '%s * coalesce(l.unitqty, 0) AS unitqty, %s * %s AS weight, l.danzhong, l.dantiji, l.banshu, '
            'l.pricetype, l.unitprice, l.price, l.disc, l.taxrate, l.aprice, %s * coalesce(%s, 0) AS cbamt, '
            '%s * %s AS amt, %s * %s AS taxamt, l.memo, l.goodsdate, l.zhongliangdanwei, l.tijidanwei, l.jijiashuliang, '
            'l.jifeisuanfa, l.chaoqiprice, l.ndays, l.mianshoudays, l.gudingdays, l.caizhi, l.chandi, l.specnamed, '
            'l.batchrefid, coalesce(l.wcunitqty, 0) AS wcunitqty, coalesce(l.wcquantity, 0) AS wcquantity, '
            'coalesce(l.zzunitqty, 0) AS zzunitqty, coalesce(l.zzquantity, 0) AS zzquantity '
            'FROM dbo.%I m JOIN dbo.%I l ON l.billid = m.billid WHERE m.flagpost = 1',
            k.master, k.sign, k.sign, weight, k.sign, cost, k.sign, amt, k.sign, taxamt, k.master, k.lines);
    END LOOP;
    EXECUTE 'CREATE VIEW kv_rptlines AS ' || array_to_string(parts, ' UNION ALL ');
END $$;

-- The lines with the goods' and parties' names and the slot's store. The goods bring their
-- length, the two columns the users name themselves and their pack (pieces a pack `rate1`, its
-- unit `unit1`): the windows write a row's pieces as packs and rest from them.
CREATE VIEW kv_rptrows AS
SELECT r.*, coalesce(v.storeid, r.slotid)::varchar AS storeid, coalesce(vi.storeid, r.inslotid)::varchar AS instoreid,
       (coalesce(v.storename, s.storename) || coalesce('   ' || v.huojiacode, ''))::varchar AS storename,
       g.code AS goodscode, g.name AS goodsname, g.specname, g.unit, g.modelname, g.makearea, g.lcode,
       g.changdu, g.username1, g.username2, g.rate1, g.unit1,
       coalesce(c.name, CASE WHEN r.newclientid = '9999' THEN '自营业务' END)::varchar AS clientname,
       ve.name AS vendorname, e.name AS empname, kv_tons(r.weight) AS quantity,
       CASE r.pricetype WHEN 1 THEN '重量' WHEN 0 THEN '数量' END::varchar AS pricetypename
  FROM dbo.kv_rptlines r
  LEFT JOIN dbo.view_storehuojia v ON v.storeidhuojiaid = r.slotid
  LEFT JOIN dbo.view_storehuojia vi ON vi.storeidhuojiaid = r.inslotid
  LEFT JOIN dbo.store s ON s.storeid = r.slotid
  LEFT JOIN dbo.goods g ON g.goodsid = r.goodsid
  LEFT JOIN dbo.client c ON c.clientid = r.newclientid
  LEFT JOIN dbo.vendor ve ON ve.vendorid = r.vendorid
  LEFT JOIN dbo.employ e ON e.empid = r.empid;

-- Sales lines: sales outbound bills (2, returns 12) and direct shipments (106).
CREATE VIEW viewxsck AS SELECT * FROM dbo.kv_rptrows WHERE billtable IN ('storexsckm', 'storezfdm');
CREATE VIEW viewxsckgoodscode AS SELECT * FROM dbo.viewxsck;
CREATE VIEW viewxsck_2011 AS SELECT * FROM dbo.viewxsck;
CREATE VIEW viewxsck_2014 AS SELECT *, taxamt AS vendorhksum FROM dbo.viewxsck;
-- Purchase lines: purchase inbound bills (1), returns (7, negative) and direct shipments (106)
-- at their purchase price.
CREATE VIEW viewcgrk AS
SELECT r.*, CASE WHEN r.billtable = 'storezfdm' THEN r.cbamt ELSE r.amt END AS pamt
  FROM dbo.kv_rptrows r WHERE billtable IN ('storecgrkm', 'storecgthm', 'storezfdm');
CREATE VIEW viewcgrkgoodscode AS SELECT * FROM dbo.viewcgrk;
-- Stock bills: inbound (other inbound, loose- and package-storage inbound), outbound
-- (loose- and package-storage outbound), stocktaking and transfers.
CREATE VIEW viewqtrkgoodscode AS SELECT * FROM dbo.kv_rptrows WHERE billtable IN ('storeqtrkm', 'storeqgdm', 'storebcrkm');
CREATE VIEW viewqtckgoodscode AS SELECT * FROM dbo.kv_rptrows WHERE billtable IN ('storeqtckm', 'storebcckm');
-- A stocktaking line keeps the counted weight (tons) and pieces in QUANTITY and UNITQTY and the
-- book weight (tons) and pieces in PRICE and UNITPRICE.
CREATE VIEW viewckpdgoodscode AS
SELECT r.*, r.price AS bookquantity, r.unitprice AS bookunitqty
  FROM dbo.kv_rptrows r WHERE billtable = 'storeckpdm';
CREATE VIEW viewckdbgoodscode AS
SELECT r.*, r.storeid AS outstoreid FROM dbo.kv_rptrows r WHERE billtable = 'storeckdbm';
-- Sales order lines with what later bills executed and what was stopped.
CREATE VIEW viewxsdd AS SELECT * FROM dbo.kv_rptrows WHERE billtable = 'storexsddm';

-- The shared filter step of the report functions: the lines of the given bill tables that pass
-- the picked and typed filters. Sales and purchases are filtered by the bill's real client
-- (NEWCLIENTID where the head names one). Flags: hide order lines fully executed, hide lines of
-- stopped orders.
CREATE OR REPLACE FUNCTION kv_rpt_select(p_tables text[], p_from date, p_to date, p_storeid text, p_clientid text,
                                         p_vendorid text, p_empid text, p_bumenid text, p_goodscode text,
                                         p_lcode text, p_modelname text, p_hidedone integer, p_hidestopped integer)
RETURNS SETOF kv_rptrows LANGUAGE sql STABLE AS $$
    SELECT r.* FROM dbo.kv_rptrows r
     WHERE r.billtable = ANY (p_tables)
       AND kv_rpt_pass(r.billdate, p_from, p_to, r.storeid, p_storeid, r.newclientid, p_clientid, r.vendorid, p_vendorid,
                       r.empid, p_empid, r.bumenid, p_bumenid)
       AND ((kv_unset(p_goodscode) AND kv_unset(p_lcode) AND kv_unset(p_modelname))
            OR r.goodsid IN (SELECT m.goodsid FROM kv_goods_matching(p_goodscode, p_lcode, p_modelname, NULL) m))
       AND (coalesce(p_hidedone, 0) = 0 OR r.unitqty <> r.wcunitqty)
       AND (coalesce(p_hidestopped, 0) = 0 OR r.sflag <> 1)
$$;

-- Sales lines by goods and by client, purchase lines by goods and by vendor.
CREATE OR REPLACE FUNCTION goodsxsckmxb(p_from date, p_to date, p_storeid text, p_clientid text, p_vendorid text,
                                        p_empid text, p_bumenid text, p_goodscode text, p_lcode text,
                                        p_modelname text, p_hidedone integer, p_hidestopped integer)
RETURNS TABLE (id varchar, billid varchar, billtype integer, billcode varchar, billdate date, clientname varchar,
               goodscode varchar, goodsname varchar, unit varchar, quantity numeric, dunqty numeric,
               pricetypename varchar, price numeric, taxrate numeric, amt numeric, taxamt numeric,
               unitqty numeric, rate1 numeric, unit1 varchar)
LANGUAGE sql STABLE AS $$
    SELECT r.itemno, r.billid, r.billtype, r.code, r.billdate, r.clientname, r.goodscode, r.goodsname, r.unit,
           r.unitqty, r.quantity, r.pricetypename, r.unitprice, r.taxrate, r.amt, r.taxamt, r.unitqty, r.rate1, r.unit1
      FROM kv_rpt_select('{storexsckm,storezfdm}', p_from, p_to, p_storeid, p_clientid, p_vendorid, p_empid, p_bumenid,
                         p_goodscode, p_lcode, p_modelname, p_hidedone, p_hidestopped) r
     ORDER BY r.goodscode, r.billdate, r.code, r.itemno
$$;

CREATE OR REPLACE FUNCTION clientxsckmxb(p_from date, p_to date, p_storeid text, p_clientid text, p_vendorid text,
                                         p_empid text, p_bumenid text, p_goodscode text, p_lcode text,
                                         p_modelname text, p_hidedone integer, p_hidestopped integer)
RETURNS TABLE (id varchar, billid varchar, billtype integer, billcode varchar, billdate date, clientname varchar,
               goodscode varchar, goodsname varchar, specname varchar, unit varchar, modelname varchar,
               makearea varchar, quantity numeric, pricetypename varchar, price numeric, taxrate numeric,
               amt numeric, taxamt numeric, caizhi varchar, chandi varchar, specnamed varchar, changdu numeric,
               username1 varchar, username2 varchar, unitqty numeric, rate1 numeric, unit1 varchar)
LANGUAGE sql STABLE AS $$
    SELECT r.itemno, r.billid, r.billtype, r.code, r.billdate, r.clientname, r.goodscode, r.goodsname, r.specname,
           r.unit, r.modelname, r.makearea, r.quantity, r.pricetypename, r.unitprice, r.taxrate, r.amt, r.taxamt,
           r.caizhi, r.chandi, r.specnamed, r.changdu, r.username1, r.username2, r.unitqty, r.rate1, r.unit1
      FROM kv_rpt_select('{storexsckm,storezfdm}', p_from, p_to, p_storeid, p_clientid, p_vendorid, p_empid, p_bumenid,
                         p_goodscode, p_lcode, p_modelname, p_hidedone, p_hidestopped) r
     ORDER BY r.clientname, r.billdate, r.code, r.itemno
$$;

CREATE OR REPLACE FUNCTION goodscgrkmxb(p_from date, p_to date, p_storeid text, p_clientid text, p_vendorid text,
                                        p_empid text, p_bumenid text, p_goodscode text, p_lcode text,
                                        p_modelname text, p_hidedone integer, p_hidestopped integer)
RETURNS TABLE (id varchar, billid varchar, billtype integer, billcode varchar, billdate date, vendorname varchar,
               goodscode varchar, goodsname varchar, unit varchar, quantity numeric, dunqty numeric,
               pricetypename varchar, price numeric, taxrate numeric, amt numeric, taxamt numeric,
               unitqty numeric, rate1 numeric, unit1 varchar)
LANGUAGE sql STABLE AS $$
    SELECT r.itemno, r.billid, r.billtype, r.code, r.billdate, r.vendorname, r.goodscode, r.goodsname, r.unit,
           r.unitqty, r.quantity, r.pricetypename, r.unitprice, r.taxrate,
           CASE WHEN r.billtable = 'storezfdm' THEN r.cbamt ELSE r.amt END, r.taxamt, r.unitqty, r.rate1, r.unit1
      FROM kv_rpt_select('{storecgrkm,storecgthm,storezfdm}', p_from, p_to, p_storeid, p_clientid, p_vendorid, p_empid,
                         p_bumenid, p_goodscode, p_lcode, p_modelname, p_hidedone, p_hidestopped) r
     ORDER BY r.goodscode, r.billdate, r.code, r.itemno
$$;

CREATE OR REPLACE FUNCTION vendorcgrkmxb(p_from date, p_to date, p_storeid text, p_clientid text, p_vendorid text,
                                         p_empid text, p_bumenid text, p_goodscode text, p_lcode text,
                                         p_modelname text, p_hidedone integer, p_hidestopped integer)
RETURNS TABLE (id varchar, billid varchar, billtype integer, billcode varchar, billdate date, vendorname varchar,
               goodscode varchar, goodsname varchar, specname varchar, unit varchar, modelname varchar,
               makearea varchar, quantity numeric, pricetypename varchar, price numeric, taxrate numeric,
               amt numeric, taxamt numeric, caizhi varchar, chandi varchar, changdu numeric, username1 varchar,
               username2 varchar, unitqty numeric, rate1 numeric, unit1 varchar)
LANGUAGE sql STABLE AS $$
    SELECT r.itemno, r.billid, r.billtype, r.code, r.billdate, r.vendorname, r.goodscode, r.goodsname, r.specname,
           r.unit, r.modelname, r.makearea, r.quantity, r.pricetypename, r.unitprice, r.taxrate,
           CASE WHEN r.billtable = 'storezfdm' THEN r.cbamt ELSE r.amt END, r.taxamt, r.caizhi, r.chandi, r.changdu,
           r.username1, r.username2, r.unitqty, r.rate1, r.unit1
      FROM kv_rpt_select('{storecgrkm,storecgthm,storezfdm}', p_from, p_to, p_storeid, p_clientid, p_vendorid, p_empid,
                         p_bumenid, p_goodscode, p_lcode, p_modelname, p_hidedone, p_hidestopped) r
     ORDER BY r.vendorname, r.billdate, r.code, r.itemno
$$;

CREATE TYPE kv_orderline AS (id varchar, billid varchar, billtype integer, billcode varchar, billdate date,
    clientname varchar, goodscode varchar, goodsname varchar, specname varchar, modelname varchar, unit varchar,
    unitqty numeric, quantity numeric, taxamt numeric, wcunitqty numeric, wcquantity numeric, wctaxamt numeric,
    zzunitqty numeric, zzquantity numeric, zhongzhitaxamt numeric, weiunitqty numeric, weiquantity numeric,
    weitaxamt numeric);

-- Order lines of a sales (storexsddm) or purchase (storecgddm) order table: ordered, executed,
-- stopped and not executed, in pieces, weight (tons) and amount with tax; the executed and
-- not executed amounts are the ordered amount in proportion. The party is the client of a sales
-- order and the vendor of a purchase order.
CREATE OR REPLACE FUNCTION kv_order_lines(p_table text, p_from date, p_to date, p_storeid text, p_clientid text,
                                          p_vendorid text, p_empid text, p_bumenid text, p_goodscode text,
                                          p_lcode text, p_modelname text, p_hidedone integer, p_hidestopped integer)
RETURNS SETOF kv_orderline
LANGUAGE sql STABLE AS $$
    SELECT r.itemno, r.billid, r.billtype, r.code, r.billdate,
           CASE WHEN r.billtable = 'storecgddm' THEN r.vendorname ELSE r.clientname END, r.goodscode, r.goodsname,
           r.specname, r.modelname, r.unit, r.unitqty, r.quantity, r.taxamt, r.wcunitqty, r.wcquantity, x.wc,
           r.zzunitqty, r.zzquantity, r.taxamt - x.wc - x.wei, r.unitqty - r.wcunitqty - r.zzunitqty,
           r.quantity - r.wcquantity - r.zzquantity, x.wei
      FROM kv_rpt_select(ARRAY[p_table], p_from, p_to, p_storeid, p_clientid, p_vendorid, p_empid, p_bumenid,
                         p_goodscode, p_lcode, p_modelname, p_hidedone, p_hidestopped) r
     CROSS JOIN LATERAL (SELECT CASE WHEN r.unitqty <> 0 THEN round(r.taxamt * r.wcunitqty / r.unitqty, 2) ELSE 0 END AS wc,
                                CASE WHEN r.unitqty <> 0
                                     THEN round(r.taxamt * (r.unitqty - r.wcunitqty - r.zzunitqty) / r.unitqty, 2)
                                     ELSE 0 END AS wei) x
     ORDER BY r.billdate, r.code, r.itemno
$$;

CREATE OR REPLACE FUNCTION clientxsddmxb(p_from date, p_to date, p_storeid text, p_clientid text, p_vendorid text,
                                         p_empid text, p_bumenid text, p_goodscode text, p_lcode text,
                                         p_modelname text, p_hidedone integer, p_hidestopped integer)
RETURNS SETOF kv_orderline
LANGUAGE sql STABLE AS $$
    SELECT * FROM kv_order_lines('storexsddm', p_from, p_to, p_storeid, p_clientid, p_vendorid, p_empid, p_bumenid,
                                 p_goodscode, p_lcode, p_modelname, p_hidedone, p_hidestopped)
$$;

-- Purchase order lines, the party being the vendor.
CREATE OR REPLACE FUNCTION goodscgddmxb(p_from date, p_to date, p_storeid text, p_clientid text, p_vendorid text,
                                        p_empid text, p_bumenid text, p_goodscode text, p_lcode text,
                                        p_modelname text, p_hidedone integer, p_hidestopped integer)
RETURNS TABLE (id varchar, billid varchar, billtype integer, billcode varchar, billdate date, vendorname varchar,
               goodscode varchar, goodsname varchar, specname varchar, modelname varchar, unit varchar,
               unitqty numeric, quantity numeric, taxamt numeric, wcunitqty numeric, wcquantity numeric,
               wctaxamt numeric, zzunitqty numeric, zzquantity numeric, zhongzhitaxamt numeric, weiunitqty numeric,
               weiquantity numeric, weitaxamt numeric)
LANGUAGE sql STABLE AS $$
    SELECT * FROM kv_order_lines('storecgddm', p_from, p_to, p_storeid, p_clientid, p_vendorid, p_empid, p_bumenid,
                                 p_goodscode, p_lcode, p_modelname, p_hidedone, p_hidestopped)
$$;

-- The same lines for the goods view of the orders.
CREATE OR REPLACE FUNCTION goodsxsddmxb(p_from date, p_to date, p_storeid text, p_clientid text, p_vendorid text,
                                        p_empid text, p_bumenid text, p_goodscode text, p_lcode text,
                                        p_modelname text, p_hidedone integer, p_hidestopped integer)
RETURNS SETOF kv_orderline
LANGUAGE sql STABLE AS $$
    SELECT o.* FROM clientxsddmxb(p_from, p_to, p_storeid, p_clientid, p_vendorid, p_empid, p_bumenid, p_goodscode,
                                  p_lcode, p_modelname, p_hidedone, p_hidestopped) o
     ORDER BY o.goodscode, o.billdate, o.billcode, o.id
$$;

-- The day a stock movement counts on in a report by date: an inbound row (a batch) from the day
-- it was formed at its place (kv_batch_formed: the goods' storage date, which lies before the
-- bill's date when the paperwork was entered late; a transfer's day for goods it moved), as
-- posting lets goods leave and the fee run charges them; every other row on its own day.
CREATE OR REPLACE FUNCTION kv_flow_day(f detailbillflow) RETURNS date LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN f.inoutflag = 1 THEN least(dbo.kv_batch_formed(f)::date, f.billdate) ELSE f.billdate END
$$;

-- Stock summary over a date range per goods: opening (before the first day), receipts, issues
-- and closing (through the last day) in pieces, tons and cost, from the stock flow. Closing =
-- opening + receipts - issues. Without the transfer flag, transfers between the stores asked
-- for (they cancel out) are left out of receipts and issues.
-- The dates come as text (kv_arg_date, read once per call as a sub-select).
CREATE OR REPLACE FUNCTION storeyyyymmdd(p_storeid text, p_begin_date text, p_end_date text, p_yyyymm text,
                                         p_dbflag integer, p_lcode text, p_goodscode text, p_goodsname text,
                                         p_inf_costingtypeid integer, p_modelname text)
RETURNS TABLE (goodsid varchar, goodscode varchar, goodsname varchar, specname varchar, modelname varchar,
               makearea varchar, unit varchar, mbqty numeric, bqty numeric, bamount numeric, minqty numeric,
               inqty numeric, inamount numeric, moutqty numeric, outqty numeric, outamount numeric, meqty numeric,
               eqty numeric, eamount numeric, dspricetax numeric, mqtysprice numeric, username1 varchar,
               username2 varchar)
LANGUAGE sql STABLE AS $$
    WITH f AS (
        SELECT f.goodsid, dbo.kv_flow_day(f) < (SELECT kv_arg_date(p_begin_date, '开始日期')) AS before,
               (coalesce(p_dbflag, 0) = 1 OR f.billtype NOT IN (5, 205)
                OR NOT (kv_unset(p_storeid) OR trim(p_storeid) IN ('0000', '全部'))) AS counted,
               f.inqty, f.inquantity, f.inamount, f.outqty, f.outquantity, f.outamount
          FROM dbo.detailbillflow f
         WHERE dbo.kv_flow_day(f) <= (SELECT kv_arg_date(p_end_date, '结束日期'))
           AND (kv_unset(p_storeid) OR trim(p_storeid) IN ('0000', '全部') OR f.storeid = trim(p_storeid))
           AND ((kv_unset(p_goodscode) AND kv_unset(p_lcode) AND kv_unset(p_modelname) AND kv_unset(p_goodsname))
                OR f.goodsid IN (SELECT m.goodsid FROM kv_goods_matching(p_goodscode, p_lcode, p_modelname, p_goodsname) m))),
    x AS (
        SELECT f.goodsid,
               coalesce(sum(f.inqty - f.outqty) FILTER (WHERE f.before), 0) AS bp,
               coalesce(sum(f.inquantity - f.outquantity) FILTER (WHERE f.before), 0) AS bw,
               coalesce(sum(f.inamount - f.outamount) FILTER (WHERE f.before), 0) AS ba,
               coalesce(sum(f.inqty) FILTER (WHERE NOT f.before AND f.counted), 0) AS ip,
               coalesce(sum(f.inquantity) FILTER (WHERE NOT f.before AND f.counted), 0) AS iw,
               coalesce(sum(f.inamount) FILTER (WHERE NOT f.before AND f.counted), 0) AS ia,
               coalesce(sum(f.outqty) FILTER (WHERE NOT f.before AND f.counted), 0) AS op,
               coalesce(sum(f.outquantity) FILTER (WHERE NOT f.before AND f.counted), 0) AS ow,
               coalesce(sum(f.outamount) FILTER (WHERE NOT f.before AND f.counted), 0) AS oa
          FROM f GROUP BY f.goodsid)
    SELECT g.goodsid, g.code, g.name, g.specname, g.modelname, g.makearea, g.unit,
           x.bp, kv_tons(x.bw), x.ba, x.ip, kv_tons(x.iw), x.ia, x.op, kv_tons(x.ow), x.oa,
           x.bp + x.ip - x.op, kv_tons(x.bw) + kv_tons(x.iw) - kv_tons(x.ow), x.ba + x.ia - x.oa,
           g.dspricetax, g.mqtysprice, g.username1, g.username2
      FROM x JOIN dbo.goods g ON g.goodsid = x.goodsid
     WHERE (coalesce(p_inf_costingtypeid, 0) = 0 OR g.inf_costingtypeid = p_inf_costingtypeid)
       AND (x.bp, x.bw, x.ba, x.ip, x.iw, x.ia, x.op, x.ow, x.oa) <> (0, 0, 0, 0, 0, 0, 0, 0, 0)
     ORDER BY g.code
$$;

-- The size a goods line states itself (规格D, `specnamed`), keyed as the stock flow
-- names its line: the bill's master table and the line's key. One generated union over the
-- goods-line tables of every bill kind.
DO $$
DECLARE
    parts text[];
    k record;
BEGIN
    FOR k IN SELECT b.mastertable, b.linestable FROM dbo.billkind b
              WHERE EXISTS (SELECT 1 FROM pg_catalog.pg_attribute a
                             WHERE a.attrelid = to_regclass('dbo.' || b.linestable) AND a.attname = 'specnamed'
                               AND NOT a.attisdropped)
              ORDER BY b.mastertable LOOP
        parts := parts || format('SELECT %L::varchar AS billtable, l.itemno, l.specnamed FROM dbo.%I l',
                                 k.mastertable, k.linestable);
    END LOOP;
    EXECUTE 'CREATE VIEW kv_linespecs AS ' || array_to_string(parts, ' UNION ALL ');
END $$;

-- Stock detail: one row per stock movement in the date range with the balance after it,
-- starting from the balance before the first day, each on the day it counts on (kv_flow_day), and the size the line states itself (规格D).
-- Prices are per ton and per piece; a piece count that rounds to 0 gets no per-piece price,
-- rounding halves to even (0.5 pieces: none, 1.5: one), that is more than half a piece.
CREATE OR REPLACE FUNCTION storeinoutmxbrep(p_storeid text, p_begin_date text, p_end_date text, p_lcode text,
                                            p_goodscode text, p_goodsname text, p_inf_costingtypeid integer,
                                            p_modelname text)
RETURNS TABLE (id bigint, goodsid varchar, billid varchar, billtype integer, billcode varchar, billdate date,
               billtypename varchar, goodscode varchar, goodsname varchar, specname varchar, unit varchar,
               modelname varchar, makearea varchar, specnamed varchar,
               minqty numeric, inqty numeric, inprice numeric, inamount numeric, minprice numeric,
               moutqty numeric, outqty numeric, outprice numeric, outamount numeric, moutprice numeric,
               meqty numeric, eqty numeric, eprice numeric, eamount numeric, meprice numeric)
LANGUAGE sql STABLE AS $$
    WITH f AS (
        SELECT f.*, dbo.kv_flow_day(f) AS day FROM dbo.detailbillflow f JOIN dbo.goods g ON g.goodsid = f.goodsid
         WHERE dbo.kv_flow_day(f) <= (SELECT kv_arg_date(p_end_date, '结束日期'))
           AND (kv_unset(p_storeid) OR trim(p_storeid) IN ('0000', '全部') OR f.storeid = trim(p_storeid))
           AND kv_text_has(g.code, p_goodscode) AND kv_text_has(g.name, p_goodsname)
           AND kv_text_has(g.modelname, p_modelname) AND kv_goods_type_has(g.lcode, g.goodstypedjid, p_lcode)
           AND (coalesce(p_inf_costingtypeid, 0) = 0 OR g.inf_costingtypeid = p_inf_costingtypeid)),
    o AS (
        SELECT f.goodsid, sum(f.inqty - f.outqty) AS p, sum(f.inquantity - f.outquantity) AS w,
               sum(f.inamount - f.outamount) AS a
          FROM f WHERE f.day < (SELECT kv_arg_date(p_begin_date, '开始日期')) GROUP BY f.goodsid),
    m AS (
        SELECT f.*, coalesce(o.p, 0) + sum(f.inqty - f.outqty) OVER w AS bal_p,
               coalesce(o.w, 0) + sum(f.inquantity - f.outquantity) OVER w AS bal_w,
               coalesce(o.a, 0) + sum(f.inamount - f.outamount) OVER w AS bal_a
          FROM f LEFT JOIN o ON o.goodsid = f.goodsid
         WHERE f.day >= (SELECT kv_arg_date(p_begin_date, '开始日期'))
        WINDOW w AS (PARTITION BY f.goodsid ORDER BY f.day, f.id))
    SELECT m.id, m.goodsid, m.billid, m.billtype, m.billcode, m.billdate, n.name, g.code, g.name, g.specname, g.unit,
           g.modelname, g.makearea, s.specnamed,
           m.inqty, kv_tons(m.inquantity), CASE WHEN m.inquantity <> 0 THEN round(m.inamount / kv_tons(m.inquantity), 6) END,
           m.inamount, CASE WHEN abs(m.inqty) > 0.5 THEN round(m.inamount / m.inqty, 6) END,
           m.outqty, kv_tons(m.outquantity), CASE WHEN m.outquantity <> 0 THEN round(m.outamount / kv_tons(m.outquantity), 6) END,
           m.outamount, CASE WHEN abs(m.outqty) > 0.5 THEN round(m.outamount / m.outqty, 6) END,
           m.bal_p, kv_tons(m.bal_w), CASE WHEN m.bal_w <> 0 THEN round(m.bal_a / kv_tons(m.bal_w), 6) END, m.bal_a,
           CASE WHEN abs(m.bal_p) > 0.5 THEN round(m.bal_a / m.bal_p, 6) END
      FROM m JOIN dbo.goods g ON g.goodsid = m.goodsid
      LEFT JOIN dbo.billname n ON n.billtypeid = m.billtype
      LEFT JOIN dbo.kv_linespecs s ON s.billtable = m.billtable AND s.itemno = m.itemno
     ORDER BY g.code, m.day, m.id
$$;

-- The stock flow's movements with the goods', client's and slot's names, for the in/out detail.
CREATE VIEW viewcrkmx AS
SELECT f.*, g.code AS goodscode, g.name AS goodsname, g.specname, g.unit,
       coalesce(c.name, CASE WHEN f.clientid = '9999' THEN '自营业务' END)::varchar AS clientname,
       (coalesce(v.storename, s.storename) || coalesce('   ' || v.huojiacode, ''))::varchar AS storename,
       CASE f.inoutflag WHEN 1 THEN '入库' WHEN -1 THEN '出库' END::varchar AS inoutflagname,
       CASE WHEN f.inoutflag = 1 THEN f.inqty ELSE f.outqty END AS pieces,
       (CASE f.jifeisuanfa WHEN 1 THEN '按天周期计费' WHEN 2 THEN '按周周期计费不足一周按一周计费'
            WHEN 3 THEN '按月周期计费不足一月按一月计费' WHEN 4 THEN '按季度周期计费不足一季度按一季度计费'
            WHEN 5 THEN '按天周期计费不足N天按N天计费' WHEN 6 THEN '固定天数计费超期单独计费'
            WHEN 7 THEN '按天计费不足N天按N天计费' END)::varchar AS jifeisuanfaname
  FROM dbo.detailbillflow f
  LEFT JOIN dbo.goods g ON g.goodsid = f.goodsid
  LEFT JOIN dbo.client c ON c.clientid = f.clientid
  LEFT JOIN dbo.view_storehuojia v ON v.storeidhuojiaid = f.storeidhuojiaid
  LEFT JOIN dbo.store s ON s.storeid = f.storeid;
