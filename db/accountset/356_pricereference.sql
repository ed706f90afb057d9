-- What the price reference of a goods item reads: its posted purchase inbound and sales
-- outbound lines with their bill and party, and the stores that hold stock of it.

CREATE OR REPLACE VIEW viewcgrkgoodscode AS
SELECT d.*, m.code, m.billdate, m.vendorid, coalesce(m.vendorflag, 1) AS vendorflag,
       kv_line_amount(ROW(d.*)::kv_billd) AS amt
  FROM storecgrkd d JOIN storecgrkm m ON m.billid = d.billid
 WHERE m.flagpost = 1;

CREATE OR REPLACE VIEW viewxsckgoodscode AS
SELECT d.*, m.code, m.billdate, coalesce(nullif(trim(m.newclientid), ''), m.clientid) AS clientid,
       coalesce(m.clientflag, 1) AS clientflag, kv_line_amount(ROW(d.*)::kv_billd) AS amt
  FROM storexsckd d JOIN storexsckm m ON m.billid = d.billid
 WHERE m.flagpost = 1;

-- The stores (not the shelf slots) with stock of a goods item.
CREATE OR REPLACE VIEW goodsinit AS
SELECT DISTINCT coalesce(s.storeid, f.storeid) AS storeid, f.goodsid
  FROM detailbillflow f LEFT JOIN storehuojia s ON s.storeidhuojiaid = f.storeid
 WHERE f.inoutflag = 1 AND f.eqty > 0;
