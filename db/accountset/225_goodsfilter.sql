-- The goods list of the goods and store filter: the goods whose type code starts with the
-- given code, whose code and name contain the given texts (in any case) and of the given
-- costing type.
-- 'GGGG' (or an empty text) and costing type 0 filter nothing. The store does not narrow the
-- list: every goods item may be taken into any store.
CREATE OR REPLACE FUNCTION getgoodssql(p_storeid text, p_lcode text, p_goodscode text, p_goodsname text,
                                       p_inf_costingtypeid integer DEFAULT 0)
RETURNS TABLE (goodsid varchar, code varchar, name varchar, specname varchar, modelname varchar,
               makearea varchar, unit varchar, lcode varchar, topqty numeric, downqty numeric,
               inf_costingtypeid integer, memo varchar)
LANGUAGE sql STABLE AS $$
    SELECT g.goodsid, g.code, g.name, g.specname, g.modelname, g.makearea, g.unit, g.lcode, g.topqty,
           g.downqty, g.inf_costingtypeid, g.memo
      FROM dbo.goods g
     WHERE (coalesce(p_lcode, 'GGGG') IN ('GGGG', '') OR g.lcode LIKE p_lcode || '%')
       AND (coalesce(p_goodscode, 'GGGG') IN ('GGGG', '') OR strpos(lower(g.code), lower(p_goodscode)) > 0)
       AND (coalesce(p_goodsname, 'GGGG') IN ('GGGG', '') OR strpos(lower(g.name), lower(p_goodsname)) > 0)
       AND (coalesce(p_inf_costingtypeid, 0) = 0 OR g.inf_costingtypeid = p_inf_costingtypeid)
     ORDER BY g.code, g.name
$$;
