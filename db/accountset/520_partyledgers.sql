-- What clients owe, what the company owes vendors and carriers, and what the cash and bank
-- accounts hold: one summary (opening, increase, settlement, closing per party over a date
-- range) and one ledger (the movements of one party with the running balance), written once
-- over the four money flows and their parties' opening balances (beginamount). The windows'
-- functions below only name the side and filter.

-- The parties of the four sides with their opening balance. A client's or vendor's own
-- opening balance is what it owed when the account set started; receipts and payments that
-- settle it are flows like any other.
CREATE VIEW kv_party AS
SELECT 'client'::text AS side, clientid AS partyid, code, name::varchar AS name, areaid, beginamount FROM dbo.client
UNION ALL
SELECT 'vendor', vendorid, code, name::varchar, areaid, beginamount FROM dbo.vendor
UNION ALL
SELECT 'carrier', yunshudwid, code::varchar, yunshudwname::varchar, NULL::varchar, beginamount FROM dbo.yunshudw
UNION ALL
SELECT 'bank', bankid, code, bankname::varchar, NULL::varchar, beginamount FROM dbo.bank;

-- The flows of the four sides as one list. Client rows naming a vendor (clientflag 0) and vendor
-- rows naming a client (vendorflag 0) belong to no party of their side and are left out.
CREATE VIEW kv_partyflow AS
SELECT 'client'::text AS side, clientid AS partyid, id, billid, billtype, billcode, billdate, billtable, inamount, outamount,
       goodsid, eqty, ebanshu, ezongzhong, ezongtiji
  FROM dbo.clientbillflow WHERE clientflag = 1
UNION ALL
SELECT 'vendor', vendorid, id, billid, billtype, billcode, billdate, billtable, inamount, outamount,
       NULL::varchar, NULL::numeric, NULL::numeric, NULL::numeric, NULL::numeric
  FROM dbo.vendorbillflow WHERE vendorflag = 1
UNION ALL
SELECT 'carrier', yunshudwid, id, billid, billtype, billcode, billdate, billtable, inamount, outamount,
       NULL::varchar, NULL::numeric, NULL::numeric, NULL::numeric, NULL::numeric
  FROM dbo.yunshudwbillflow
UNION ALL
SELECT 'bank', bankid, id, billid, billtype, billcode, billdate, billtable, inamount, outamount,
       NULL::varchar, NULL::numeric, NULL::numeric, NULL::numeric, NULL::numeric
  FROM dbo.bankbillflow;

-- A report reads a balance before a day as the whole months before the day's month (from
-- kv_partymonth) and the days of that month before it (from the flows), and a range as the
-- whole months inside it (totals) and the days of the partial months at its ends (flows). Every
-- read is an index range on the totals or on the flows by party and date or by date, so a
-- report costs the parties and days it shows, not the years of flows before them.

-- Per party of the side: opening = beginamount + flows before the first day; increase and
-- settlement = the flows from the first through the last day; closing = opening + increase -
-- settlement. (A first day after the last: the opening counts the flows through the last day,
-- the range none.) The opening ends at cut = least(from, to + 1); the range's whole months are
-- [lo, hi) with lo = least(the first month start on or after from, to + 1) and
-- hi = greatest(the month start of to + 1, lo), its flows [from, lo) and [hi, to]. One
-- statement, so a posting committing meanwhile is wholly in or wholly out.
CREATE OR REPLACE FUNCTION kv_party_summary(p_side text, p_from date, p_to date)
RETURNS TABLE (partyid varchar, code varchar, name varchar, areaid varchar,
               bamount numeric, inamount numeric, outamount numeric, eamount numeric)
LANGUAGE sql STABLE AS $$
    WITH f AS (
        SELECT x.partyid, sum(x.b) AS b, sum(x.i) AS i, sum(x.o) AS o
          FROM (SELECT t.partyid, t.inamount - t.outamount AS b, 0 AS i, 0 AS o
                  FROM dbo.kv_partymonth t
                 WHERE t.side = p_side AND t.flag = 1 AND t.month < kv_month(least(p_from, p_to + 1))
                UNION ALL
                SELECT t.partyid, 0, t.inamount, t.outamount
                  FROM dbo.kv_partymonth t
                 WHERE t.side = p_side AND t.flag = 1 AND t.month >= least(kv_month_from(p_from), p_to + 1)
                   AND t.month < greatest(kv_month(p_to + 1), least(kv_month_from(p_from), p_to + 1))
                UNION ALL
                SELECT f.partyid, f.inamount - f.outamount, 0, 0
                  FROM dbo.kv_partyflow f
                 WHERE f.side = p_side AND f.billdate >= kv_month(least(p_from, p_to + 1))
                   AND f.billdate < least(p_from, p_to + 1)
                UNION ALL
                SELECT f.partyid, 0, f.inamount, f.outamount
                  FROM dbo.kv_partyflow f
                 WHERE f.side = p_side AND f.billdate >= p_from AND f.billdate < least(kv_month_from(p_from), p_to + 1)
                UNION ALL
                SELECT f.partyid, 0, f.inamount, f.outamount
                  FROM dbo.kv_partyflow f
                 WHERE f.side = p_side AND f.billdate >= greatest(kv_month(p_to + 1), least(kv_month_from(p_from), p_to + 1))
                   AND f.billdate <= p_to) x
         -- a missing day compares with no flow (least() would pass over it)
         WHERE p_from IS NOT NULL AND p_to IS NOT NULL
         GROUP BY x.partyid)
    SELECT p.partyid, p.code, p.name, p.areaid, p.beginamount + coalesce(f.b, 0), coalesce(f.i, 0), coalesce(f.o, 0),
           p.beginamount + coalesce(f.b, 0) + coalesce(f.i, 0) - coalesce(f.o, 0)
      FROM dbo.kv_party p LEFT JOIN f ON f.partyid = p.partyid
     WHERE p.side = p_side
$$;

-- The ledger of one party: first the opening row ("期初余额", dated the first day), then every
-- flow of the range by date and entry order, each with the balance after it. The last row's
-- balance is the summary's closing balance. The opening is the party's months before the first
-- day's month and its flows of that month before the first day.
CREATE OR REPLACE FUNCTION kv_party_ledger(p_side text, p_party text, p_from date, p_to date)
RETURNS TABLE (id bigint, billid varchar, billtype integer, billcode varchar, billdate date, billtypename varchar,
               inamount numeric, outamount numeric, eamount numeric, goodsid varchar, eqty numeric,
               ebanshu numeric, ezongzhong numeric, ezongtiji numeric, billtable varchar)
LANGUAGE sql STABLE AS $$
    WITH o AS (
        SELECT coalesce((SELECT p.beginamount FROM dbo.kv_party p WHERE p.side = p_side AND p.partyid = p_party), 0)
               + coalesce((SELECT sum(t.inamount - t.outamount) FROM dbo.kv_partymonth t
                            WHERE t.side = p_side AND t.partyid = p_party AND t.flag = 1
                              AND t.month < kv_month(p_from)), 0)
               + coalesce((SELECT sum(f.inamount - f.outamount) FROM dbo.kv_partyflow f
                            WHERE f.side = p_side AND f.partyid = p_party
                              AND f.billdate >= kv_month(p_from) AND f.billdate < p_from), 0) AS bal),
    m AS (
        SELECT f.*, o.bal + sum(f.inamount - f.outamount) OVER (ORDER BY f.billdate, f.id) AS running
          FROM dbo.kv_partyflow f CROSS JOIN o
         WHERE f.side = p_side AND f.partyid = p_party AND f.billdate >= p_from AND f.billdate <= p_to)
    SELECT x.id, x.billid, x.billtype, x.billcode, x.billdate, x.billtypename, x.inamount, x.outamount, x.eamount,
           x.goodsid, x.eqty, x.ebanshu, x.ezongzhong, x.ezongtiji, x.billtable
      FROM (SELECT 0 AS part, 0::bigint AS id, NULL::varchar AS billid, NULL::integer AS billtype,
                   NULL::varchar AS billcode, p_from AS billdate, '期初余额'::varchar AS billtypename,
                   0::numeric AS inamount, 0::numeric AS outamount, o.bal AS eamount, NULL::varchar AS goodsid,
                   NULL::numeric AS eqty, NULL::numeric AS ebanshu, NULL::numeric AS ezongzhong,
                   NULL::numeric AS ezongtiji, NULL::varchar AS billtable
              FROM o
            UNION ALL
            SELECT 1, m.id, m.billid, m.billtype, m.billcode, m.billdate, n.name, m.inamount, m.outamount, m.running,
                   m.goodsid, m.eqty, m.ebanshu, m.ezongzhong, m.ezongtiji, m.billtable
              FROM m LEFT JOIN dbo.billname n ON n.billtypeid = m.billtype) x
     ORDER BY x.part, x.billdate, x.id
$$;

-- ---- the windows' functions

-- Receivables by client and payables by vendor. Typed codes and names are matched in part
-- (kv_text_has); the area takes the area and every area under it; "GGGG" or blanks mean no
-- filter. p_zeroflag 1 leaves out the parties whose closing balance is 0, 0 shows them. The
-- stock period is accepted as the windows pass it; the flows are read by date.
DO $do$
DECLARE
    p record;
BEGIN
    FOR p IN SELECT * FROM (VALUES ('clientyyyymmdd', 'client'), ('vendoryyyymmdd', 'vendor')) AS t(fn, side)
    LOOP
        EXECUTE format($f$
            CREATE OR REPLACE FUNCTION %1$I(p_begin_date date, p_end_date date, p_yyyymm text, p_lcode text,
                                            %2$I text, %3$I text, p_zeroflag integer)
            RETURNS TABLE (%4$I varchar, code varchar, name varchar,
                           bamount numeric, inamount numeric, outamount numeric, eamount numeric)
            LANGUAGE sql STABLE AS $b$
                SELECT s.partyid, s.code, s.name, s.bamount, s.inamount, s.outamount, s.eamount
                  FROM kv_party_summary(%5$L, p_begin_date, p_end_date) s
                 WHERE kv_text_has(s.code, %2$I) AND kv_text_has(s.name, %3$I)
                   AND (kv_unset(p_lcode) OR s.areaid = trim(p_lcode)
                        OR EXISTS (SELECT 1 FROM dbo.areatree a WHERE a.indirect_no = trim(p_lcode) AND a.self_no = s.areaid))
                   AND (coalesce(p_zeroflag, 0) = 0 OR s.eamount <> 0)
                 ORDER BY s.code, s.partyid
            $b$$f$, p.fn, 'p_' || p.side || 'code', 'p_' || p.side || 'name', p.side || 'id', p.side);
    END LOOP;
END $do$;

-- Payables to carriers: every carrier matching the typed code and name.
CREATE OR REPLACE FUNCTION yunshudwyyyymmdd(p_begin_date date, p_end_date date, p_yyyymm text,
                                            p_yunshudwcode text, p_yunshudwname text)
RETURNS TABLE (yunshudwid varchar, code varchar, name varchar,
               bamount numeric, inamount numeric, outamount numeric, eamount numeric)
LANGUAGE sql STABLE AS $$
    SELECT s.partyid, s.code, s.name, s.bamount, s.inamount, s.outamount, s.eamount
      FROM kv_party_summary('carrier', p_begin_date, p_end_date) s
     WHERE kv_text_has(s.code, p_yunshudwcode) AND kv_text_has(s.name, p_yunshudwname)
     ORDER BY s.code, s.partyid
$$;

-- Every cash and bank account.
CREATE OR REPLACE FUNCTION bankyyyymmdd(p_begin_date date, p_end_date date, p_yyyymm text)
RETURNS TABLE (bankid varchar, bankname varchar, bamount numeric, inamount numeric, outamount numeric, eamount numeric)
LANGUAGE sql STABLE AS $$
    SELECT s.partyid, s.name, s.bamount, s.inamount, s.outamount, s.eamount
      FROM kv_party_summary('bank', p_begin_date, p_end_date) s
     ORDER BY s.code, s.partyid
$$;

-- The ledgers; a client's rows of the storage-fee run carry the batch's goods and stock. Each
-- row names its bill's master table, which the window opens the bill by.
CREATE OR REPLACE FUNCTION clientinoutmxbrep(p_clientid text, p_begin_date date, p_end_date date)
RETURNS TABLE (id bigint, billid varchar, billtype integer, billcode varchar, billdate date, billtypename varchar,
               inamount numeric, outamount numeric, eamount numeric, goodsid varchar, eqty numeric,
               ebanshu numeric, ezongzhong numeric, ezongtiji numeric, billtable varchar,
               goodscode varchar, goodsname varchar, specname varchar, unit varchar)
LANGUAGE sql STABLE AS $$
    SELECT l.*, g.code, g.name, g.specname, g.unit
      FROM kv_party_ledger('client', p_clientid, p_begin_date, p_end_date) l
      LEFT JOIN dbo.goods g ON g.goodsid = l.goodsid
     ORDER BY l.billid IS NOT NULL, l.billdate, l.id
$$;

-- The vendors', carriers' and accounts' ledgers answer the same columns.
DO $do$
DECLARE
    l record;
BEGIN
    FOR l IN SELECT * FROM (VALUES ('vendorinoutmxbrep', 'p_vendorid', 'vendor'),
                                   ('yunshudwinoutmxbrep', 'p_yunshudwid', 'carrier'),
                                   ('bankinoutmxbrep', 'p_bankid', 'bank')) AS t(fn, party, side)
    LOOP
        EXECUTE format($f$
            CREATE OR REPLACE FUNCTION %I(%I text, p_begin_date date, p_end_date date)
            RETURNS TABLE (id bigint, billid varchar, billtype integer, billcode varchar, billdate date,
                           billtypename varchar, inamount numeric, outamount numeric, eamount numeric, billtable varchar)
            LANGUAGE sql STABLE AS $b$
                SELECT l.id, l.billid, l.billtype, l.billcode, l.billdate, l.billtypename, l.inamount, l.outamount,
                       l.eamount, l.billtable
                  FROM kv_party_ledger(%L, %I, p_begin_date, p_end_date) l
                 ORDER BY l.billid IS NOT NULL, l.billdate, l.id
            $b$$f$, l.fn, l.party, l.side, l.party);
    END LOOP;
END $do$;
