-- What the price reference of a goods item reads beside the report views of its purchase and
-- sales lines (viewcgrkgoodscode, viewxsckgoodscode): the stores that hold stock of it.

-- The stores (not the shelf slots) with stock of a goods item.
CREATE OR REPLACE VIEW goodsinit AS
SELECT DISTINCT coalesce(s.storeid, f.storeid) AS storeid, f.goodsid
  FROM dbo.detailbillflow f LEFT JOIN dbo.storehuojia s ON s.storeidhuojiaid = f.storeid
 WHERE f.inoutflag = 1 AND f.eqty > 0;
