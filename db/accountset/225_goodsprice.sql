-- Sales prices per purchase batch ("钢材产品定价-按采购批次"): one row per purchase inbound batch
-- (its inbound flow row), with what is left of it and the prices set for it. The rows and the
-- remaining quantities come from cgrkgoodsprice_update; the prices are the user's.
CREATE TABLE cgrkgoodsprice (
    id          varchar(20) PRIMARY KEY,     -- the batch's flow row
    goodsid     varchar(25) NOT NULL,
    billdate    date,
    storeid     varchar(20),
    billid      varchar(20),
    billcode    varchar(40),
    deqty       numeric(18,3) NOT NULL DEFAULT 0,   -- weight left
    meqty       numeric(18,3) NOT NULL DEFAULT 0,   -- pieces left
    dsprice     numeric(18,6),                       -- sales price per ton
    dspricetax  numeric(18,6),
    msprice     numeric(18,6),                       -- sales price per piece
    mspricetax  numeric(18,6),
    cgdsprice   numeric(18,6),                       -- purchase price per ton
    cgmsprice   numeric(18,6),                       -- purchase price per piece
    lsrate      numeric(18,6)                        -- weight of one piece
);
CREATE INDEX cgrkgoodsprice_goods ON cgrkgoodsprice (goodsid, billdate);

-- New purchase batches get their row; every row gets what is left of its batch. Two windows
-- refreshing at once both find the same new batches: the later waits for the earlier's rows
-- and keeps them.
CREATE OR REPLACE FUNCTION cgrkgoodsprice_update() RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO dbo.cgrkgoodsprice (id, goodsid, billdate, storeid, billid, billcode, cgdsprice, cgmsprice, lsrate)
    SELECT f.id::varchar, f.goodsid, f.billdate, f.storeid, f.billid, f.billcode,
           CASE WHEN f.inquantity <> 0 THEN round(f.inamount / f.inquantity, 6) END,
           CASE WHEN f.inqty <> 0 THEN round(f.inamount / f.inqty, 6) END,
           CASE WHEN f.inqty <> 0 THEN round(f.inquantity / f.inqty, 6) END
      FROM dbo.detailbillflow f
     WHERE f.inoutflag = 1 AND f.billtype = 1
       AND NOT EXISTS (SELECT 1 FROM dbo.cgrkgoodsprice p WHERE p.id = f.id::varchar)
    ON CONFLICT (id) DO NOTHING;
    UPDATE dbo.cgrkgoodsprice p
       SET deqty = f.equantity, meqty = f.eqty
      FROM dbo.detailbillflow f
     WHERE p.id = f.id::varchar AND (p.deqty, p.meqty) IS DISTINCT FROM (f.equantity, f.eqty);
    -- a batch whose bill was un-posted is gone
    DELETE FROM dbo.cgrkgoodsprice p WHERE NOT EXISTS (SELECT 1 FROM dbo.detailbillflow f WHERE f.id::varchar = p.id);
END;
$$;
