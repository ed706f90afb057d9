-- Brings an account set of an earlier version up to this program's. Batches end at lines
-- holding the end flag; each runs in a transaction of its own and is recorded in
-- kv_upgradelog, so it runs once per account set. Append new batches at the end; never change
-- one that has shipped (its record is the digest of its text).
UPDATE accinfo SET version = '1.9' WHERE guid = '0001' AND coalesce(nullif(trim(version), ''), '1.8') < '1.9';
----------ENDFLAG
-- column settings of any number of columns: positions past 9999
ALTER TABLE setcol ALTER COLUMN id TYPE varchar(10);
----------ENDFLAG
-- the find dialog of a payment asks for its pay type and account in the payment's own words
INSERT INTO billseeabout (str, pagecontrol, sunxu) VALUES ('付款方式', 21, 41), ('付款来源', 22, 42)
ON CONFLICT (str) DO NOTHING;
UPDATE billseeabout
   SET storecgfkm = CASE WHEN str IN ('付款方式', '付款来源') THEN 1 WHEN str IN ('收款方式', '收款去向') THEN 0 ELSE storecgfkm END,
       storefykzm = CASE WHEN str = '付款来源' THEN 1 WHEN str = '收款去向' THEN 0 ELSE storefykzm END,
       storeyunfeifkm = CASE WHEN str = '付款来源' THEN 1 WHEN str = '收款去向' THEN 0 ELSE storeyunfeifkm END;
----------ENDFLAG
-- the operators' login counters start afresh after a crash of the server (unlogged sequences)
DO $$
DECLARE
    s regclass;
BEGIN
    FOR s IN SELECT c.oid::regclass FROM pg_catalog.pg_class c
              WHERE c.relnamespace = 'dbo'::regnamespace AND c.relkind = 'S' AND c.relpersistence = 'p'
                AND c.relname ~ '^kv_login_(t_|k_)?[0-9a-f]{32}$' LOOP
        EXECUTE format('ALTER SEQUENCE %s SET UNLOGGED', s);
    END LOOP;
END $$;
----------ENDFLAG
