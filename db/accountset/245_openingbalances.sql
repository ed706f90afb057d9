-- Opening balances of clients and vendors (receivable, payable), cash and bank accounts and
-- carriers (beginamount): entered in their windows while the stock account set is not started,
-- fixed once it is (accinfo.status 1), as the windows only let them be edited before. A party
-- made after the start may come only without one, and a party with one is not deleted after
-- the start. What posting settled of a client's or vendor's opening (suramt) is written by
-- posting alone. The server's functions (posting, the rebuild) and the owner's session pass.

CREATE OR REPLACE FUNCTION kv_opening_label(p_table text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE p_table WHEN 'client' THEN '应收帐款期初' WHEN 'vendor' THEN '应付帐款期初'
                        WHEN 'bank' THEN '帐号期初余额' ELSE '期初应付运费' END
$$;

-- The owner's, for the settings row's lock (a workstation may not lock that row: 990_roles.sql);
-- it reads only the row written and the start, and changes nothing.
CREATE OR REPLACE FUNCTION kv_opening_guard() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$
DECLARE
    started boolean;
    label   text := kv_opening_label(TG_TABLE_NAME);
BEGIN
    IF kv_in_posting() OR kv_owner_session() THEN
        RETURN CASE WHEN TG_OP = 'DELETE' THEN old ELSE new END;
    END IF;
    -- (accounts and carriers have no settled part: the column is named only for parties)
    IF TG_TABLE_NAME IN ('client', 'vendor') AND TG_OP <> 'DELETE' THEN
        IF (CASE WHEN TG_OP = 'INSERT' THEN coalesce(new.suramt, 0) <> 0 ELSE new.suramt IS DISTINCT FROM old.suramt END) THEN
            RAISE EXCEPTION '%已结算的金额只能由记帐改变', label USING ERRCODE = 'P0001';
        END IF;
    END IF;
    -- only a write that touches an opening reads the start, and holds the settings row FOR SHARE
    -- until its transaction ends: starting the stock (which locks it FOR UPDATE first) waits
    -- for it, and a write begun during the start waits and then finds it started
    IF (TG_OP = 'INSERT' AND coalesce(new.beginamount, 0) = 0)
       OR (TG_OP = 'DELETE' AND coalesce(old.beginamount, 0) = 0)
       OR (TG_OP = 'UPDATE' AND new.beginamount IS NOT DISTINCT FROM old.beginamount) THEN
        RETURN CASE WHEN TG_OP = 'DELETE' THEN old ELSE new END;
    END IF;
    started := coalesce((SELECT a.status FROM dbo.accinfo a WHERE a.guid = '0001' FOR SHARE), 0) = 1;
    IF NOT started THEN
        RETURN CASE WHEN TG_OP = 'DELETE' THEN old ELSE new END;
    END IF;
    IF TG_OP = 'DELETE' THEN
        IF coalesce(old.beginamount, 0) <> 0 THEN
            RAISE EXCEPTION '帐套已经启用，%不为0，不能删除', label USING ERRCODE = 'P0001';
        END IF;
        RETURN old;
    END IF;
    IF TG_OP = 'INSERT' AND coalesce(new.beginamount, 0) <> 0 THEN
        RAISE EXCEPTION '帐套已经启用，不能录入%', label USING ERRCODE = 'P0001';
    END IF;
    IF TG_OP = 'UPDATE' AND new.beginamount IS DISTINCT FROM old.beginamount THEN
        RAISE EXCEPTION '帐套已经启用，不能修改%', label USING ERRCODE = 'P0001';
    END IF;
    RETURN new;
END $$;

DO $$
DECLARE
    t text;
BEGIN
    FOREACH t IN ARRAY ARRAY['client', 'vendor', 'bank', 'yunshudw'] LOOP
        EXECUTE format('CREATE TRIGGER kv_opening_guard BEFORE INSERT OR UPDATE OR DELETE ON dbo.%I
                        FOR EACH ROW EXECUTE FUNCTION kv_opening_guard()', t);
    END LOOP;
END $$;
