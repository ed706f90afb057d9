-- What the invoice lists, the unreceived and unpaid bill lists, the transport list and the
-- levelling list read: one row per bill (per freight line for the transport list), with the
-- names the windows show, so a window does no look-up per row. The windows filter these views
-- with bound values only.

-- The invoice kind as the bills name it.
CREATE OR REPLACE FUNCTION kv_invoice_name(p_flag integer) RETURNS varchar LANGUAGE sql IMMUTABLE AS $$
    SELECT (CASE p_flag WHEN 1 THEN '收据' WHEN 2 THEN '普通发票' WHEN 3 THEN '增值税发票' END)::varchar
$$;

-- Sales invoice list: posted sales outbound bills and sales returns (types 2 and 12) that want
-- an invoice. SUMQTY is the amount invoiced so far (the registers' lines), WEIKAIPIAO the rest;
-- KPFLAG 1 once the invoice is issued (STATUS 1), else 0.
CREATE VIEW viewxsfapiaotjb AS
SELECT m.billid, m.billtype, m.code, coalesce(nullif(m.newclientid, ''), m.clientid)::varchar AS clientid,
       coalesce(c.name, CASE WHEN coalesce(nullif(m.newclientid, ''), m.clientid) = '9999' THEN '自营业务' END)::varchar
           AS clientname,
       m.billdate, m.invoiceflag, kv_invoice_name(m.invoiceflag) AS invoicename, m.invoicecode, m.invoicedate,
       coalesce(m.fapiaoamt, 0) AS sumqty, coalesce(m.sumamt, 0) AS sumamt, coalesce(m.status, 0) = 1 AS status,
       CASE WHEN coalesce(m.status, 0) = 1 THEN 1 ELSE 0 END AS kpflag,
       coalesce(m.sumamt, 0) - coalesce(m.fapiaoamt, 0) AS weikaipiao
  FROM dbo.storexsckm m
  LEFT JOIN dbo.client c ON c.clientid = coalesce(nullif(m.newclientid, ''), m.clientid)
 WHERE m.billtype IN (2, 12) AND m.yaopiaoflag = 1 AND m.flagpost = 1;

-- Purchase invoice list: posted purchase inbound bills (type 1) and purchase returns (7) that
-- want an invoice, with the same columns on the vendor's side.
CREATE VIEW viewcgfapiaotjb AS
SELECT m.billid, m.billtype, m.code, m.vendorid, v.name AS vendorname, m.billdate, m.invoiceflag,
       kv_invoice_name(m.invoiceflag) AS invoicename, m.invoicecode, m.invoicedate,
       coalesce(m.fapiaoamt, 0) AS sumqty, coalesce(m.sumamt, 0) AS sumamt, coalesce(m.status, 0) = 1 AS status,
       CASE WHEN coalesce(m.status, 0) = 1 THEN 1 ELSE 0 END AS kpflag,
       coalesce(m.sumamt, 0) - coalesce(m.fapiaoamt, 0) AS weikaipiao
  FROM (SELECT billid, billtype, code, vendorid, vendorflag, billdate, invoiceflag, invoicecode, invoicedate, fapiaoamt,
               sumamt, status, yaopiaoflag, flagpost FROM dbo.storecgrkm
        UNION ALL
        SELECT billid, billtype, code, vendorid, vendorflag, billdate, invoiceflag, invoicecode, invoicedate, fapiaoamt,
               sumamt, status, yaopiaoflag, flagpost FROM dbo.storecgthm) m
  LEFT JOIN dbo.viewvendor v ON v.vendorid = m.vendorid AND v.vendorflag = coalesce(m.vendorflag, 1)
 WHERE m.billtype IN (1, 7) AND m.yaopiaoflag = 1 AND m.flagpost = 1;

-- Unreceived sales bills: the posted sales outbound bills and direct shipments of
-- viewxsckm_zfdm with what is received (DISCAMT, the receipts' lines and waived amounts) and
-- what is open (QKAMT = SUMAMT - DISCAMT).
CREATE VIEW viewxswsbill AS
SELECT x.billid, x.billtype, x.clientid, x.clientflag, x.code, x.empid, x.bumenid, x.billdate, x.invoiceflag,
       coalesce(x.sumamt, 0) AS sumamt, coalesce(x.discamt, 0) AS discamt,
       coalesce(x.sumamt, 0) - coalesce(x.discamt, 0) AS qkamt,
       coalesce(c.name, CASE WHEN x.clientid = '9999' THEN '自营业务' END)::varchar AS clientname,
       e.name AS empname, kv_invoice_name(x.invoiceflag) AS invoicename
  FROM dbo.viewxsckm_zfdm x
  LEFT JOIN dbo.client c ON c.clientid = x.clientid
  LEFT JOIN dbo.employ e ON e.empid = x.empid
 WHERE x.flagpost = 1;

-- Unpaid purchase bills: the posted purchase inbound bills and the purchase side of direct
-- shipments, with what is paid and what is open.
CREATE VIEW viewcgwfbill AS
SELECT x.billid, x.billtype, x.vendorid, x.code, x.empid, x.bumenid, x.billdate, x.invoiceflag,
       coalesce(x.sumamt, 0) AS sumamt, coalesce(x.discamt, 0) AS discamt,
       coalesce(x.sumamt, 0) - coalesce(x.discamt, 0) AS qkamt,
       v.name AS vendorname, e.name AS empname, kv_invoice_name(x.invoiceflag) AS invoicename
  FROM dbo.viewcgrkm_zfdm x
  LEFT JOIN dbo.viewvendor v ON v.vendorid = x.vendorid AND v.vendorflag = coalesce(x.vendorflag, 1)
  LEFT JOIN dbo.employ e ON e.empid = x.empid
 WHERE x.flagpost = 1;

-- Transport list: one row per goods line and carrier of the posted bills that carry the freight
-- block, purchase inbound bills (type 1) and direct shipments (106, the sales-side delivery);
-- a purchase without an owner is the company's own (9999, "自营业务").
-- A head names up to two carriers (forklift ChaChe…, haulage PanYun…) with a price per weight
-- unit; a line carries freight to a carrier named with a price when its QUANTITY is not 0.
-- The bill spreads its whole freight (each carrier's weight × price, kv_money, added) over the
-- weighed lines, as its window does: from the first line (ITEMNO order) each line takes its
-- share by weight (kv_money); a line whose share would leave less than 0.1 takes all that is
-- left, and so does the last line; the lines after it take 0. A line's share is then split
-- between the carriers: the forklift carrier's freight is spread over the shares cumulatively
-- (its part up to a line is its freight × the shares so far / the whole, kv_money), the haulage
-- carrier takes the rest of the share. So a line's rows add up to its share on the bill, and
-- a bill's rows for a carrier to its weight × price rounded once, what posting books for the
-- carrier when the company pays (YUNFEIZHIFUFX '我方支付运费'; other directions book none).
CREATE VIEW viewyunfeimxb AS
WITH l AS (
    SELECT m.billtype, m.billid, m.billdate, m.code, coalesce(nullif(m.clientid, ''), '9999')::varchar AS clientid,
           m.vendorid, m.oldbillcode, coalesce(nullif(trim(m.yunfeizhifufx), ''), '我方支付运费')::varchar AS yunfeizhifufx,
           m.chachesid, m.chachescarno, m.chacheprice, m.panyunsid, m.panyunscarno, m.panyunprice,
           d.itemno, d.goodsid, d.quantity
      FROM dbo.storecgrkm m JOIN dbo.storecgrkd d ON d.billid = m.billid WHERE m.flagpost = 1
    UNION ALL
    SELECT m.billtype, m.billid, m.billdate, m.code, m.clientid, m.vendorid, m.oldbillcode,
           coalesce(nullif(trim(m.yunfeizhifufx), ''), '我方支付运费')::varchar,
           m.chachesid, m.chachescarno, m.chacheprice, m.panyunsid, m.panyunscarno, m.panyunprice,
           d.itemno, d.goodsid, d.quantity
      FROM dbo.storezfdm m JOIN dbo.storezfdd d ON d.billid = m.billid WHERE m.flagpost = 1
), t AS (
    SELECT l.*, sum(l.quantity) OVER b AS weight,
           kv_money(sum(l.quantity) OVER b * coalesce(l.chacheprice, 0)) AS forklift,
           kv_money(sum(l.quantity) OVER b * coalesce(l.panyunprice, 0)) AS haulage,
           row_number() OVER (PARTITION BY l.billid ORDER BY l.itemno DESC) = 1 AS lastline
      FROM l
     WHERE coalesce(l.quantity, 0) <> 0
    WINDOW b AS (PARTITION BY l.billid)
), s AS (
    SELECT t.*, t.forklift + t.haulage AS freight,
           CASE WHEN t.weight = 0 THEN 0 ELSE kv_money(t.quantity / t.weight * (t.forklift + t.haulage)) END AS part
      FROM t
), cum AS (
    SELECT s.*, coalesce(sum(s.part) OVER (w ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING), 0) AS earlier
      FROM s
    WINDOW w AS (PARTITION BY s.billid ORDER BY s.itemno)
), k AS (
    SELECT cum.*, cum.freight - cum.earlier - cum.part < 0.1 OR cum.lastline AS takesrest
      FROM cum
), a AS (
    SELECT k.*,
           CASE WHEN coalesce(bool_or(k.takesrest) OVER (w ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING), false) THEN 0
                WHEN k.takesrest THEN k.freight - k.earlier
                ELSE k.part END AS share
      FROM k
    WINDOW w AS (PARTITION BY k.billid ORDER BY k.itemno)
), c AS (
    SELECT a.*, sum(a.share) OVER (w ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) AS upto
      FROM a
    WINDOW w AS (PARTITION BY a.billid ORDER BY a.itemno)
), sp AS (
    SELECT c.*,
           CASE WHEN c.freight = 0 THEN 0
                ELSE kv_money(c.forklift * c.upto / c.freight) - kv_money(c.forklift * (c.upto - c.share) / c.freight) END
               AS forkliftpart
      FROM c
), r AS (
    SELECT sp.*, x.role, trim(x.carrier)::varchar AS yunshudwid, x.carno::varchar AS carno, x.price AS yunfeiprice,
           x.amt
      FROM sp CROSS JOIN LATERAL (VALUES (1, sp.chachesid, sp.chachescarno, sp.chacheprice, sp.forkliftpart),
                                         (2, sp.panyunsid, sp.panyunscarno, sp.panyunprice, sp.share - sp.forkliftpart))
                                  x (role, carrier, carno, price, amt)
     WHERE coalesce(trim(x.carrier), '') <> '' AND coalesce(x.price, 0) <> 0
)
SELECT r.billtype, r.yunshudwid, r.carno, r.yunfeiprice, r.yunfeizhifufx, r.billid, r.billdate, r.code, r.goodsid,
       r.clientid, r.vendorid, r.quantity, r.oldbillcode, r.amt, r.itemno,
       (CASE r.billtype WHEN 1 THEN '采购入库单' WHEN 2 THEN '销售出库单' WHEN 106 THEN '直发单' END)::varchar
           AS billtypename,
       y.yunshudwname, g.code AS goodscode, g.name AS goodsname, g.specname, g.unit, g.modelname, g.makearea,
       g.changdu, g.username1, g.username2, g.unit1, g.rate1,
       coalesce(c.name, CASE WHEN r.clientid = '9999' THEN '自营业务' END)::varchar AS clientname,
       v.name AS vendorname
  FROM r
  LEFT JOIN dbo.yunshudw y ON y.yunshudwid = r.yunshudwid
  LEFT JOIN dbo.goods g ON g.goodsid = r.goodsid
  LEFT JOIN dbo.client c ON c.clientid = r.clientid
  LEFT JOIN dbo.vendor v ON v.vendorid = r.vendorid;

-- Levelling amounts, one view per bill kind: the amount waived on purchase payments and sales
-- receipts (MIANAMT) and the levelling amount of freight payments (SUMAMT), when not 0, of every
-- bill whether posted or not.
CREATE VIEW viewtpcgfk AS
SELECT m.billid, m.billtype, m.billdate, m.vendor_client_id AS vendorid, m.code, m.vendorflag, m.mianamt AS sumamt,
       v.name AS vendorname, v.contator AS vendorcontator, v.phone AS vendorphone
  FROM dbo.storecgfkm m
  LEFT JOIN dbo.viewvendor v ON v.vendorid = m.vendor_client_id AND v.vendorflag = coalesce(m.vendorflag, 1)
 WHERE coalesce(m.mianamt, 0) <> 0;

CREATE VIEW viewtpxssk AS
SELECT m.billid, m.billtype, m.billdate, m.vendor_client_id AS clientid, m.code, m.clientflag, m.mianamt AS sumamt,
       c.name AS clientname, c.contator AS clientcontator, c.phone AS clientphone
  FROM dbo.storexsskm m
  LEFT JOIN dbo.client c ON c.clientid = m.vendor_client_id
 WHERE coalesce(m.mianamt, 0) <> 0;

CREATE VIEW viewtpyffk AS
SELECT m.billid, m.billtype, m.billdate, m.vendorid, m.code, m.sumamt, y.yunshudwname AS vendorname
  FROM dbo.storeyunfeifkm m
  LEFT JOIN dbo.yunshudw y ON y.yunshudwid = m.vendorid
 WHERE coalesce(m.sumamt, 0) <> 0;
