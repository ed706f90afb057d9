-- Valuation-inbound bills (估价入库, bill type 213): goods taken in at an estimated price. No
-- window enters them; a purchase return or an order may take the lines of a posted one that
-- are not fully returned yet (the source-bill dialog reads these two tables).
CREATE TABLE storegjrkm (LIKE kv_billm INCLUDING ALL);
CREATE TABLE storegjrkd (LIKE kv_billd INCLUDING ALL);
CREATE INDEX storegjrkd_billid ON storegjrkd (billid);
