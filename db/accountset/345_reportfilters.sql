-- The filter vocabulary of the report sources, in one place. Typed text is matched literally
-- ('%' and '_' are ordinary characters) and without regard to case; "GGGG", NULL or blanks mean
-- "no filter". A picked goods type takes the type and every type below it.

CREATE OR REPLACE FUNCTION kv_unset(p text) RETURNS boolean LANGUAGE sql IMMUTABLE AS $$
    SELECT coalesce(trim(p), '') IN ('', 'GGGG')
$$;

-- Does the text contain the typed part?
CREATE OR REPLACE FUNCTION kv_text_has(p_text text, p_part text) RETURNS boolean LANGUAGE sql IMMUTABLE AS $$
    SELECT kv_unset(p_part) OR strpos(lower(coalesce(p_text, '')), lower(p_part)) > 0
$$;

-- Does the code start with the picked prefix (literally)?
CREATE OR REPLACE FUNCTION kv_text_starts(p_text text, p_prefix text) RETURNS boolean LANGUAGE sql IMMUTABLE AS $$
    SELECT kv_unset(p_prefix) OR starts_with(lower(coalesce(p_text, '')), lower(trim(p_prefix)))
$$;

-- Is a goods item of the picked type? The reports' ":::" picker gives a storage tariff code
-- (goodstypedj.code): the goods kept under that tariff; a goods-type tree code (lcode) gives
-- the goods of that type and of every type below it.
CREATE OR REPLACE FUNCTION kv_goods_type_has(g_lcode text, g_tariffid text, p_type text) RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT kv_unset(p_type) OR kv_text_starts(g_lcode, p_type)
        OR g_tariffid IN (SELECT t.goodstypedjid FROM dbo.goodstypedj t WHERE t.code = trim(p_type))
$$;

-- The goods that pass the goods filters: typed code, name and material, picked type.
CREATE OR REPLACE FUNCTION kv_goods_matching(p_code text, p_lcode text, p_modelname text, p_name text)
RETURNS TABLE (goodsid varchar) LANGUAGE sql STABLE AS $$
    SELECT g.goodsid FROM dbo.goods g
     WHERE kv_text_has(g.code, p_code) AND kv_text_has(g.name, p_name) AND kv_text_has(g.modelname, p_modelname)
       AND kv_goods_type_has(g.lcode, g.goodstypedjid, p_lcode)
$$;

-- Does a row pass the picked filters? Each filter is given as (the row's value, the picked id);
-- an unset pick passes every row. Dates are inclusive; a NULL bound is open.
CREATE OR REPLACE FUNCTION kv_rpt_pass(r_billdate date, p_from date, p_to date,
                                       r_storeid text, p_storeid text, r_clientid text, p_clientid text,
                                       r_vendorid text, p_vendorid text, r_empid text, p_empid text,
                                       r_bumenid text, p_bumenid text)
RETURNS boolean LANGUAGE sql IMMUTABLE AS $$
    SELECT (p_from IS NULL OR r_billdate >= p_from) AND (p_to IS NULL OR r_billdate <= p_to)
       AND (kv_unset(p_storeid) OR trim(p_storeid) IN ('0000', '全部') OR r_storeid = p_storeid)
       AND (kv_unset(p_clientid) OR r_clientid = p_clientid)
       AND (kv_unset(p_vendorid) OR r_vendorid = p_vendorid)
       AND (kv_unset(p_empid) OR r_empid = p_empid)
       AND (kv_unset(p_bumenid) OR r_bumenid = p_bumenid)
$$;
