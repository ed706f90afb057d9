-- The decimals of pieces and weights that bill windows show (the options window). Only the
-- administrator changes them; anything but a whole number from 0 to 10 is refused.
CREATE OR REPLACE FUNCTION danjuxiaoshu_set(p_unitqty_xs text, p_quantity_xs text)
RETURNS TABLE (issuccess integer) LANGUAGE plpgsql AS $$
BEGIN
    IF NOT kv_admin_session() THEN
        RAISE EXCEPTION '只有系统管理员才能修改帐套选项' USING ERRCODE = '42501';
    END IF;
    IF trim(coalesce(p_unitqty_xs, '')) !~ '^([0-9]|10)$' OR trim(coalesce(p_quantity_xs, '')) !~ '^([0-9]|10)$' THEN
        RAISE EXCEPTION '小数位数必须是0到10之间的整数' USING ERRCODE = '22023';
    END IF;
    UPDATE dbo.accinfo SET danjuunitqty_xs = trim(p_unitqty_xs)::integer,
                       danjuquantity_xs = trim(p_quantity_xs)::integer
     WHERE guid = '0001';
    issuccess := 1;
    RETURN NEXT;
END $$;
