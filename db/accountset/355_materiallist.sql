-- The material list of a transfer bill or of a rented-storage contract: the bill's fee lines
-- completed with the fee items it charges and does not list yet. A transfer bill takes the
-- fee items of its rented-storage contract (the bill's own, else its client's current one) at
-- the contract's prices, each counted on the pieces the bill moves; a contract takes every fee
-- item at its list price. Lines already there are kept as they are, so running it twice adds
-- nothing. flagreturn: 1 lines added, 0 nothing to add, -1 a transfer whose client has no
-- contract. Any other key, and a posted bill, is refused with an error, which the window
-- reports as a failure.
CREATE OR REPLACE FUNCTION creat_qgd(p_billid text, OUT flagreturn smallint)
LANGUAGE plpgsql AS $$
DECLARE
    v_posted   integer;
    v_contract varchar;
    v_pieces   numeric;
    v_added    integer := 0;
    v_found    boolean := false;
    r          record;
BEGIN
    -- the right before the bill's row lock: a session without it holds nothing
    IF EXISTS (SELECT 1 FROM dbo.storeckdbm WHERE billid = p_billid) THEN
        PERFORM kv_require_right('materials', 'storeckdbm');
        SELECT m.flagpost, coalesce(nullif(m.hetongbillid, ''), c.hetongbillid) INTO v_posted, v_contract
          FROM dbo.storeckdbm m LEFT JOIN dbo.client c ON c.clientid = m.clientid
         WHERE m.billid = p_billid FOR UPDATE OF m;
        v_found := FOUND;
    END IF;
    IF v_found THEN
        IF v_posted = 1 THEN
            RAISE EXCEPTION '此单据已经记账，不能生成';
        END IF;
        IF coalesce(v_contract, '') = '' THEN
            flagreturn := -1;
            RETURN;
        END IF;
        SELECT coalesce(sum(d.unitqty), 0) INTO v_pieces FROM dbo.storeckdbd d WHERE d.billid = p_billid;
        FOR r IN SELECT s.zafeidjid, s.unitprice FROM dbo.storezchys s
                  WHERE s.billid = v_contract AND s.zafeidjid IS NOT NULL
                    AND NOT EXISTS (SELECT 1 FROM dbo.storeckdbs f WHERE f.billid = p_billid AND f.zafeidjid = s.zafeidjid)
                  ORDER BY s.itemno LOOP
            INSERT INTO dbo.storeckdbs (itemno, billid, zafeidjid, unitprice, unitqty)
            VALUES ((SELECT k.r_keyvalue FROM getkeyvalue('STORECKDBS') k), p_billid, r.zafeidjid, r.unitprice, v_pieces);
            v_added := v_added + 1;
        END LOOP;
        flagreturn := sign(v_added);
        RETURN;
    END IF;

    IF EXISTS (SELECT 1 FROM dbo.storezchym WHERE billid = p_billid) THEN
        PERFORM kv_require_right('materials', 'storezchym');
        SELECT m.flagpost INTO v_posted FROM dbo.storezchym m WHERE m.billid = p_billid FOR UPDATE;
        v_found := FOUND;
    END IF;
    IF NOT v_found THEN
        RAISE EXCEPTION '单据不存在：%', p_billid;
    END IF;
    IF v_posted = 1 THEN
        RAISE EXCEPTION '此单据已经记账，不能生成';
    END IF;
    FOR r IN SELECT z.zafeidjid, z.unitprice FROM dbo.zafeidj z
              WHERE NOT EXISTS (SELECT 1 FROM dbo.storezchys f WHERE f.billid = p_billid AND f.zafeidjid = z.zafeidjid)
              ORDER BY z.code LOOP
        INSERT INTO dbo.storezchys (itemno, billid, zafeidjid, unitprice)
        VALUES ((SELECT k.r_keyvalue FROM getkeyvalue('STOREZCHYS') k), p_billid, r.zafeidjid, r.unitprice);
        v_added := v_added + 1;
    END LOOP;
    flagreturn := sign(v_added);
END;
$$;
