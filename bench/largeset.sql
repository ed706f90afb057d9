-- A cold store's account set at real size, made set-based in one pass (psql variables):
--   goods     goods in the goods list            clients  clients
--   stocked   goods that have ever been stored   flows    stock-flow rows over 24 months
-- 55% of the flow rows are batches brought in on cold-storage inbound bills of 11 lines, the
-- rest take whole batches out again on outbound bills of 20 lines; the batches brought in last
-- are still in store. Balances of every month, 23 closed months, the current month open.
-- Goods g is stocked by client g % clients (every fifth by the company itself) in store g % 5.
-- bench/run loads it into a fresh copy of the schema template and keeps the result.
\set ON_ERROR_STOP on
SET search_path = dbo, public;
UPDATE accinfo SET status = 1;
INSERT INTO store (storeid, code, storename) SELECT lpad(s::text, 2, '0'), lpad(s::text, 2, '0'), '冷库' || s
  FROM generate_series(0, 4) s;
INSERT INTO huojia (huojiaid, code) SELECT 'H' || lpad(h::text, 3, '0'), (h / 20 + 1) || '行-' || (h % 20 + 1) || '列'
  FROM generate_series(0, 199) h;
SELECT kv_pair_slots(NULL, NULL);
INSERT INTO goodstypedj (goodstypedjid, code, name, jijiashuliang, zhongliangdanwei, jifeisuanfa, unitprice, chaoqiprice,
                         ndays, gudingdays)
SELECT 'T' || m, 'T' || m, '定价' || m, CASE WHEN m % 2 = 0 THEN '按件数' ELSE '按重量' END, '公斤', m, 0.05 * m, 0.1, 5, 15
  FROM generate_series(1, 7) m;
INSERT INTO goodstypenew (lcode, name, prevno, fullname)
SELECT lpad(t::text, 2, '0'), '类别' || t, '00', '类别' || t FROM generate_series(1, 20) t;
INSERT INTO client (clientid, code, name, contator, phone, address)
SELECT 'C' || lpad(c::text, 5, '0'), 'C' || lpad(c::text, 5, '0'), '客户' || c, '联系人' || c, '0571-' || (80000000 + c),
       '某市某路' || c || '号'
  FROM generate_series(0, :clients - 1) c;
INSERT INTO vendor (vendorid, code, name) SELECT 'V' || lpad(v::text, 4, '0'), 'V' || lpad(v::text, 4, '0'), '供应商' || v
  FROM generate_series(0, 199) v;
INSERT INTO goods (goodsid, code, name, specname, unit, lcode, danzhong, goodstypedjid, dsprice, mqtysprice, memo)
SELECT 'G' || lpad(g::text, 6, '0'), 'G' || lpad(g::text, 6, '0'), '货品' || g, (10 + g % 30) || 'kg/件', '件',
       lpad((g % 20 + 1)::text, 2, '0'), 20, 'T' || (g % 7 + 1), 8 + g % 50, 160 + g % 50, '冷冻货品，批号' || g
  FROM generate_series(0, :goods - 1) g;

-- flows and bills are written as posting leaves them: the guards of open bills do not apply
SET session_replication_role = replica;

CREATE FUNCTION pg_temp.owner(g integer, clients integer) RETURNS text LANGUAGE sql IMMUTABLE AS
$$ SELECT CASE WHEN g % 5 = 0 THEN '9999' ELSE 'C' || lpad((g % clients)::text, 5, '0') END $$;

-- batches: i = 1 .. 55% of the flows; the first (flows - batches) of them were taken out in full
SELECT (:flows * 55 / 100) AS batches, :flows - (:flows * 55 / 100) AS taken \gset
CREATE TEMP TABLE bin AS
SELECT i, current_date - 691 + (i::bigint * 690 / :batches)::integer AS d,
       i % :stocked AS g, 10 + i % 20 AS q, (i * 7) % 200 AS h, (i - 1) / 11 AS head
  FROM generate_series(1, :batches) i;

INSERT INTO detailbillflow (id, goodsid, inf_costingtypeid, yyyymm, yyyymmbill, billdate, storeid, huojiaid, storeidhuojiaid,
        billtype, billid, billcode, billtable, itemno, inqty, inquantity, inamount, eqty, equantity, inoutflag, batchrefid,
        danzhong, zongzhong, banshu, ebanshu, goodsdate, clientid, goodsenddate, jifeifrom, jifeiamt, nofee, feedone,
        zhongliangdanwei, jifeisuanfa, jijiashuliang, unitprice, chaoqiprice, ndays, gudingdays, mianshoudays)
SELECT i, 'G' || lpad(g::text, 6, '0'), 1, to_char(d, 'YYYYMM'), to_char(d, 'YYYYMM'), d, lpad((g % 5)::text, 2, '0'),
       'H' || lpad(h::text, 3, '0'), lpad((g % 5)::text, 2, '0') || 'H' || lpad(h::text, 3, '0'), 201,
       'QG' || lpad(head::text, 7, '0'), 'QG' || lpad(head::text, 7, '0'), 'storeqgdm', 'QG' || lpad(head::text, 7, '0') || '-' || i,
       q, q * 20, CASE WHEN g % 5 = 0 THEN q * 20 * (5 + g % 7) ELSE 0 END,
       CASE WHEN i <= :taken THEN 0 ELSE q END, CASE WHEN i <= :taken THEN 0 ELSE q * 20 END, 1, i::text, 20, q * 20, 2,
       CASE WHEN i <= :taken THEN 0 ELSE 2 END, d, pg_temp.owner(g, :clients), CASE WHEN i <= :taken THEN d + 20 ELSE d - 1 END,
       d, 0, CASE WHEN g % 5 = 0 THEN 1 ELSE 0 END, i <= :taken, '公斤', g % 7 + 1,
       CASE WHEN g % 2 = 0 THEN '按件数' ELSE '按重量' END, 0.05 * (g % 7 + 1), 0.1, 5, 15, 0
  FROM bin;
INSERT INTO detailbillflow (id, goodsid, inf_costingtypeid, yyyymm, yyyymmbill, billdate, storeid, huojiaid, storeidhuojiaid,
        billtype, billid, billcode, billtable, itemno, outqty, outquantity, outamount, inoutflag, batchrefid, danzhong, banshu,
        goodsdate, clientid, goodsenddate, nofee)
SELECT :batches + i, f.goodsid, 1, to_char(o.d, 'YYYYMM'), to_char(o.d, 'YYYYMM'), o.d, f.storeid, f.huojiaid,
       f.storeidhuojiaid, 202, 'CK' || lpad(((i - 1) / 20)::text, 7, '0'), 'CK' || lpad(((i - 1) / 20)::text, 7, '0'),
       'storeqtckm', 'CK' || lpad(((i - 1) / 20)::text, 7, '0') || '-' || i, f.inqty, f.inquantity, f.inamount, -1, f.id::text,
       20, 2, f.goodsdate, f.clientid, f.goodsenddate, f.nofee
  FROM detailbillflow f
  JOIN generate_series(1, :taken) i ON f.id = i
 CROSS JOIN LATERAL (SELECT least(f.billdate + 5 + i % 20, current_date - 1) AS d) o;
SELECT setval('detailbillflow_id_seq', :flows + 1);

-- the bills behind the flows: heads posted in the order of their first movement
INSERT INTO storeqgdm (billid, code, billtype, billdate, yyyymm, clientid, storeid, makeman, postman, flagpost, postdate,
                       postyyyymm, postseq, invoicedate)
SELECT billid, billid, 201, min(billdate), min(yyyymm), min(clientid), min(storeid), '系统管理员', '系统管理员', 1,
       min(billdate), min(yyyymm), min(id) * 2, min(billdate)
  FROM detailbillflow WHERE billtable = 'storeqgdm' GROUP BY billid;
INSERT INTO storeqgdd (billid, itemno, goodsid, storeid, unitqty, danzhong, goodsdate, jifeisuanfa, jijiashuliang, unitprice)
SELECT billid, itemno, goodsid, storeidhuojiaid, inqty, danzhong, goodsdate, jifeisuanfa, jijiashuliang, unitprice
  FROM detailbillflow WHERE billtable = 'storeqgdm';
INSERT INTO storeqtckm (billid, code, billtype, billdate, yyyymm, clientid, storeid, makeman, postman, flagpost, postdate,
                        postyyyymm, postseq, invoicedate)
SELECT billid, billid, 202, min(billdate), min(yyyymm), min(clientid), min(storeid), '系统管理员', '系统管理员', 1,
       min(billdate), min(yyyymm), min(id) * 2 + 1, min(billdate)
  FROM detailbillflow WHERE billtable = 'storeqtckm' GROUP BY billid;
INSERT INTO storeqtckd (billid, itemno, goodsid, storeid, unitqty, danzhong, batchrefid)
SELECT billid, itemno, goodsid, storeidhuojiaid, outqty, danzhong, batchrefid
  FROM detailbillflow WHERE billtable = 'storeqtckm';
SELECT setval('kv_postseq', 2 * :flows + 2);

-- balances of every month for every store, goods and owner that ever moved
INSERT INTO storebalance (yyyymm, storeid, goodsid, clientid, mbqty, bqty, bamount, minqty, inqty, inamount,
                          moutqty, outqty, outamount, meqty, eqty, eamount)
WITH mv AS (SELECT yyyymm, storeid, goodsid, clientid, sum(inqty) mi, sum(inquantity) qi, sum(inamount) ai,
                   sum(outqty) mo, sum(outquantity) qo, sum(outamount) ao FROM detailbillflow GROUP BY 1, 2, 3, 4),
     k AS (SELECT DISTINCT storeid, goodsid, clientid FROM mv),
     p AS (SELECT to_char(date_trunc('month', current_date) - make_interval(months => n), 'YYYYMM') AS yyyymm
             FROM generate_series(0, 23) n),
     g AS (SELECT p.yyyymm, k.storeid, k.goodsid, k.clientid, coalesce(mi, 0) mi, coalesce(qi, 0) qi, coalesce(ai, 0) ai,
                  coalesce(mo, 0) mo, coalesce(qo, 0) qo, coalesce(ao, 0) ao
             FROM p CROSS JOIN k LEFT JOIN mv USING (yyyymm, storeid, goodsid, clientid)),
     c AS (SELECT *, sum(mi - mo) OVER w me, sum(qi - qo) OVER w e, sum(ai - ao) OVER w ea FROM g
           WINDOW w AS (PARTITION BY storeid, goodsid, clientid ORDER BY yyyymm))
SELECT yyyymm, storeid, goodsid, clientid, me - mi + mo, e - qi + qo, ea - ai + ao, mi, qi, ai, mo, qo, ao, me, e, ea FROM c;

INSERT INTO stockperiod (yyyymm)
SELECT to_char(date_trunc('month', current_date) - make_interval(months => n), 'YYYYMM') FROM generate_series(1, 23) n;
UPDATE accoptions SET optionvalue = to_char(current_date, 'YYYYMM') WHERE optionname = 'YYYYMM';
INSERT INTO accoptions (optionname, optionvalue)
VALUES ('STARTYYYYMM', to_char(date_trunc('month', current_date) - interval '23 months', 'YYYYMM'));
RESET session_replication_role;
