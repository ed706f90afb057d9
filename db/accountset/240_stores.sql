-- Stores, shelves and the shelf slots that pair them. A slot is named by one key,
-- STOREIDHUOJIAID = the store's key followed by the shelf's key; the cold-storage bills keep it
-- in their lines' STOREID.

CREATE TABLE store (
    storeid     varchar(20) PRIMARY KEY,
    code        varchar(20) NOT NULL DEFAULT '',
    storename   varchar(50) NOT NULL DEFAULT '',
    address     varchar(100),
    phone       varchar(30),
    liuhflag    integer NOT NULL DEFAULT 0,
    remark      varchar(100),
    flag_modify integer NOT NULL DEFAULT 0,
    flag_active integer NOT NULL DEFAULT 0
);

-- Shelves or floor slots; CODE is the shelf number (for example 3行-2列-1层).
CREATE TABLE huojia (
    huojiaid    varchar(20) PRIMARY KEY,
    code        varchar(50) NOT NULL DEFAULT '',
    huojianame  varchar(50),
    xianeqty    numeric(18,3),
    remark      varchar(100),
    flag_modify integer NOT NULL DEFAULT 0,
    flag_active integer NOT NULL DEFAULT 0
);
CREATE INDEX huojia_code ON huojia (code);

CREATE TABLE storehuojia (
    storeidhuojiaid varchar(40) PRIMARY KEY,
    storeid         varchar(20) NOT NULL REFERENCES store (storeid) ON DELETE CASCADE ON UPDATE CASCADE,
    huojiaid        varchar(20) NOT NULL REFERENCES huojia (huojiaid) ON DELETE CASCADE ON UPDATE CASCADE,
    remark          varchar(50),
    UNIQUE (storeid, huojiaid)
);
CREATE INDEX storehuojia_huojia ON storehuojia (huojiaid);

-- A pair added in the assignment window gets its key from its store and shelf.
CREATE OR REPLACE FUNCTION storehuojia_key() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    new.storeidhuojiaid := new.storeid || new.huojiaid;
    RETURN new;
END $$;
CREATE TRIGGER storehuojia_key BEFORE INSERT OR UPDATE OF storeid, huojiaid ON storehuojia
    FOR EACH ROW EXECUTE FUNCTION storehuojia_key();

CREATE VIEW view_storehuojia AS
SELECT sh.storeidhuojiaid, sh.storeid, sh.huojiaid, s.storename, s.code AS storecode,
       h.code AS huojiacode, h.huojianame, h.xianeqty, sh.remark
  FROM dbo.storehuojia sh
  JOIN dbo.store s ON s.storeid = sh.storeid
  JOIN dbo.huojia h ON h.huojiaid = sh.huojiaid;

-- Pairs stores with shelves where a pair is missing: one store with every shelf, or one
-- shelf with every store. With the caller's rights: a workstation that calls it itself meets
-- the right to add slots (the map's new of storehuojia).
CREATE OR REPLACE FUNCTION kv_pair_slots(p_storeid text, p_huojiaid text)
RETURNS TABLE (issuccess integer) LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO dbo.storehuojia (storeid, huojiaid, remark)
    SELECT s.storeid, h.huojiaid, h.code
      FROM dbo.store s CROSS JOIN dbo.huojia h
     WHERE (p_storeid IS NULL OR s.storeid = p_storeid) AND (p_huojiaid IS NULL OR h.huojiaid = p_huojiaid)
    ON CONFLICT DO NOTHING;
    issuccess := 1;
    RETURN NEXT;
END $$;

-- Pairing is part of saving the store or the shelf, so it needs the right to save one (new or
-- edit, whichever the save was): a slot the administrator removed comes back only with a save
-- of its store or shelf by someone who may make one, never by a login alone.
CREATE OR REPLACE FUNCTION kv_require_save_right(p_table text) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    IF dbo.kv_right_refusal('new', p_table) IS NOT NULL THEN
        PERFORM dbo.kv_require_right('edit', p_table);
    END IF;
END $$;

-- After a store is saved.
CREATE OR REPLACE FUNCTION pro_store_ins_storehuojia(p_storeid text)
RETURNS TABLE (issuccess integer) LANGUAGE plpgsql AS $$
BEGIN
    PERFORM kv_require_save_right('store');
    RETURN QUERY SELECT * FROM kv_pair_slots(coalesce(p_storeid, ''), NULL);
END $$;

-- After a shelf is saved.
CREATE OR REPLACE FUNCTION pro_huojia_ins_storehuojia(p_huojiaid text)
RETURNS TABLE (issuccess integer) LANGUAGE plpgsql AS $$
BEGIN
    PERFORM kv_require_save_right('huojia');
    RETURN QUERY SELECT * FROM kv_pair_slots(NULL, coalesce(p_huojiaid, ''));
END $$;
