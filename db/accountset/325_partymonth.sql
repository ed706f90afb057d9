-- Monthly totals of the four money flows per party, so that a balance at a day is the months
-- before it plus the days of its own month, whatever the years of flows behind it.
--
-- Rows are only ever appended: every statement that writes a flow table appends, per side,
-- party, flag and month it touched, the change it made (an insert adds, a delete subtracts, an
-- update subtracts the old rows and adds the new ones). No row is shared between writers, so
-- posting and the fee run never wait for each other here. A month's total is the sum of its
-- rows; kv_partymonth_compact merges them now and then. Flows without a date count in no total
-- (no report reads them either).
CREATE TABLE kv_partymonth (
    side      text NOT NULL,            -- client, vendor, carrier, bank (as kv_partyflow names them)
    partyid   varchar(20) NOT NULL,
    flag      smallint NOT NULL,        -- clientflag / vendorflag; 1 for carriers and accounts
    month     date NOT NULL,            -- first day of the flows' billdate month
    inamount  numeric NOT NULL,
    outamount numeric NOT NULL,
    flows     bigint NOT NULL,
    merged    boolean NOT NULL DEFAULT false   -- written by kv_partymonth_compact
);
CREATE INDEX kv_partymonth_party ON kv_partymonth (side, partyid, month) INCLUDE (flag, inamount, outamount);
-- the rows appended since the last compaction: what it looks at
CREATE INDEX kv_partymonth_fresh ON kv_partymonth (side, partyid, flag, month) WHERE NOT merged;

-- What the summaries read of a partial month for every party: the flows by date.
CREATE INDEX clientbillflow_date ON clientbillflow (billdate) INCLUDE (clientid, clientflag, inamount, outamount);
CREATE INDEX vendorbillflow_date ON vendorbillflow (billdate) INCLUDE (vendorid, vendorflag, inamount, outamount);
CREATE INDEX bankbillflow_date ON bankbillflow (billdate) INCLUDE (bankid, inamount, outamount);
CREATE INDEX yunshudwbillflow_date ON yunshudwbillflow (billdate) INCLUDE (yunshudwid, inamount, outamount);
-- the alarm's last receipt of a client: only the rows that settle
CREATE INDEX clientbillflow_paid ON clientbillflow (clientid, billdate) WHERE outamount > 0;

-- The first day of d's month; the first day of a month on or after d.
CREATE OR REPLACE FUNCTION kv_month(d date) RETURNS date LANGUAGE sql IMMUTABLE AS $$
    SELECT date_trunc('month', d::timestamp)::date
$$;
CREATE OR REPLACE FUNCTION kv_month_from(d date) RETURNS date LANGUAGE sql IMMUTABLE AS $$
    SELECT (date_trunc('month', (d - 1)::timestamp) + interval '1 month')::date
$$;

-- The triggers of one flow table: side, its party column and its flag column (NULL: always 1).
-- PostgreSQL allows a transition table only on a trigger of one event without a column list,
-- so there are three statement triggers, and the update trigger appends only the groups whose
-- sums changed: rewriting a flow's period stamp (reopening a month) appends nothing.
CREATE OR REPLACE FUNCTION kv_create_partymonth_triggers(p_table text, p_side text, p_party text, p_flag text)
RETURNS void LANGUAGE plpgsql AS $gen$
DECLARE
    flag text := coalesce(p_flag, '1');
    grp  text;
BEGIN
    grp := format('SELECT %L, x.partyid, x.flag, x.month, sum(x.i), sum(x.o), sum(x.n) FROM (%%s) x
                    GROUP BY x.partyid, x.flag, x.month', p_side);
    EXECUTE format($f$
        CREATE OR REPLACE FUNCTION %1$I() RETURNS trigger LANGUAGE plpgsql AS $b$
        BEGIN
            IF TG_OP = 'INSERT' THEN
                INSERT INTO dbo.kv_partymonth (side, partyid, flag, month, inamount, outamount, flows)
                %2$s;
            ELSIF TG_OP = 'DELETE' THEN
                INSERT INTO dbo.kv_partymonth (side, partyid, flag, month, inamount, outamount, flows)
                %3$s;
            ELSE
                INSERT INTO dbo.kv_partymonth (side, partyid, flag, month, inamount, outamount, flows)
                %4$s HAVING sum(x.i) <> 0 OR sum(x.o) <> 0 OR sum(x.n) <> 0;
            END IF;
            RETURN NULL;
        END $b$$f$,
        'kv_partymonth_' || p_table,
        format(grp, format('SELECT %I AS partyid, %s AS flag, kv_month(billdate) AS month,
                                   inamount AS i, outamount AS o, 1 AS n FROM kv_new WHERE billdate IS NOT NULL',
                           p_party, flag)),
        format(grp, format('SELECT %I AS partyid, %s AS flag, kv_month(billdate) AS month,
                                   -inamount AS i, -outamount AS o, -1 AS n FROM kv_old WHERE billdate IS NOT NULL',
                           p_party, flag)),
        format(grp, format('SELECT %1$I AS partyid, %2$s AS flag, kv_month(billdate) AS month,
                                   inamount AS i, outamount AS o, 1 AS n FROM kv_new WHERE billdate IS NOT NULL
                            UNION ALL
                            SELECT %1$I, %2$s, kv_month(billdate), -inamount, -outamount, -1
                              FROM kv_old WHERE billdate IS NOT NULL',
                           p_party, flag)));
    EXECUTE format('CREATE TRIGGER kv_partymonth_ins AFTER INSERT ON %I REFERENCING NEW TABLE AS kv_new
                    FOR EACH STATEMENT EXECUTE FUNCTION %I()', p_table, 'kv_partymonth_' || p_table);
    EXECUTE format('CREATE TRIGGER kv_partymonth_del AFTER DELETE ON %I REFERENCING OLD TABLE AS kv_old
                    FOR EACH STATEMENT EXECUTE FUNCTION %I()', p_table, 'kv_partymonth_' || p_table);
    EXECUTE format('CREATE TRIGGER kv_partymonth_upd AFTER UPDATE ON %I REFERENCING OLD TABLE AS kv_old NEW TABLE AS kv_new
                    FOR EACH STATEMENT EXECUTE FUNCTION %I()', p_table, 'kv_partymonth_' || p_table);
    -- a truncated flow table takes its side's totals with it
    EXECUTE format($f$
        CREATE OR REPLACE FUNCTION %1$I() RETURNS trigger LANGUAGE plpgsql AS $b$
        BEGIN
            DELETE FROM dbo.kv_partymonth WHERE side = %2$L;
            RETURN NULL;
        END $b$$f$, 'kv_partymonth_truncate_' || p_table, p_side);
    EXECUTE format('CREATE TRIGGER kv_partymonth_truncate AFTER TRUNCATE ON %I FOR EACH STATEMENT EXECUTE FUNCTION %I()',
                   p_table, 'kv_partymonth_truncate_' || p_table);
END $gen$;

DO $$ BEGIN
    PERFORM kv_create_partymonth_triggers('clientbillflow', 'client', 'clientid', 'clientflag');
    PERFORM kv_create_partymonth_triggers('vendorbillflow', 'vendor', 'vendorid', 'vendorflag');
    PERFORM kv_create_partymonth_triggers('yunshudwbillflow', 'carrier', 'yunshudwid', NULL);
    PERFORM kv_create_partymonth_triggers('bankbillflow', 'bank', 'bankid', NULL);
END $$;

-- Merges the rows of every party-month that rows were appended to since the last compaction
-- into one, and drops a month whose sums are all 0 with no flows left; found by the index of the
-- appended rows, so it costs what was appended, not the years of totals. It re-inserts only what
-- its own DELETE removed, so rows appended meanwhile stay as they are and the sums never change;
-- compactions take one lock among themselves so that two never lock each other's rows in turn.
-- Answers the number of rows removed.
CREATE OR REPLACE FUNCTION kv_partymonth_compact() RETURNS bigint LANGUAGE plpgsql AS $$
DECLARE
    n bigint;
BEGIN
    PERFORM kv_lock('partymonth');
    WITH d AS (
             DELETE FROM dbo.kv_partymonth t
              WHERE (t.side, t.partyid, t.flag, t.month) IN (
                    SELECT DISTINCT side, partyid, flag, month FROM dbo.kv_partymonth WHERE NOT merged)
          RETURNING t.*),
         m AS (
             INSERT INTO dbo.kv_partymonth (side, partyid, flag, month, inamount, outamount, flows, merged)
             SELECT side, partyid, flag, month, sum(inamount), sum(outamount), sum(flows), true FROM d
              GROUP BY side, partyid, flag, month
             HAVING sum(inamount) <> 0 OR sum(outamount) <> 0 OR sum(flows) <> 0
             RETURNING 1)
    SELECT (SELECT count(*) FROM d) - (SELECT count(*) FROM m) INTO n;
    RETURN n;
END $$;
