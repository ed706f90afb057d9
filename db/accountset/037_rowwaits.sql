-- How long the server's runs wait for what another session holds. A run that holds one of the
-- server's locks (the stock period alone, the books alone, the fee run) keeps every save,
-- posting and number draw behind that lock waiting while it waits; a clerk's open transaction
-- could hold a row for as long as he likes, and rows given back one after another (a
-- staircase of savepoints) would keep a run that waits briefly for each row waiting for all of
-- them. So a run has one allowance for all its waits together, its own lock's included
-- (kv_run_begin: 2 seconds, or the caller's lock time-out when shorter): a deadline that moves
-- on only while the run works, so that a long run is not left with nothing for a row it meets
-- late. It is kept in the owner's kv_runwait, one row per backend stamped with its top-level
-- transaction, which only the runs (running with the owner's rights) write: nothing a session
-- set before the call (a custom setting, a row of an earlier transaction) reaches it. Before
-- each wait the lock time-out is set to what is left (kv_run_wait; once it is spent, 1 ms: a
-- free row is taken, a held one given up at once), and the time a wait took is taken off
-- (kv_run_spent); the rows a statement of the run locks are locked first, the free ones at once
-- and each held one with what is left (kv_run_lock), so no statement waits for several rows in
-- turn. The run then gives up whole with a message that names the row and who holds it
-- (kv_row_held), and puts the caller's lock time-out, kept in the same row, back when it ends
-- (kv_run_end; a run that fails is undone with its row). Called outside the owner's rights
-- (a workstation calling a helper itself), the helpers keep nothing and set the session's own
-- lock time-out to the default allowance at most. Postings hold rows for milliseconds, and
-- none of them runs beside a run that holds the lock alone; so only a transaction left open
-- meets the limit.
CREATE UNLOGGED TABLE kv_runwait (
    pid     integer PRIMARY KEY,
    xid     xid8 NOT NULL,
    ms_left bigint NOT NULL,
    kept    text            -- the caller's lock time-out, NULL: none to put back
);

CREATE OR REPLACE FUNCTION kv_run_begin(p_ms integer DEFAULT 2000) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    cur integer := (SELECT s.setting::integer FROM pg_catalog.pg_settings s WHERE s.name = 'lock_timeout');
BEGIN
    IF dbo.kv_runs_as_owner() THEN
        INSERT INTO dbo.kv_runwait AS w (pid, xid, ms_left, kept)
        VALUES (pg_catalog.pg_backend_pid(), pg_catalog.pg_current_xact_id(),
                CASE WHEN cur > 0 AND cur < p_ms THEN cur ELSE greatest(p_ms, 0) END,
                pg_catalog.current_setting('lock_timeout'))
        ON CONFLICT (pid) DO UPDATE SET xid = excluded.xid, ms_left = excluded.ms_left, kept = excluded.kept;
    END IF;
    PERFORM dbo.kv_run_wait();
END $$;

-- The lock time-out for the run's next wait: what is left of its allowance (the default
-- allowance when this transaction began none).
CREATE OR REPLACE FUNCTION kv_run_wait() RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    ms bigint;
BEGIN
    IF dbo.kv_runs_as_owner() THEN
        SELECT w.ms_left INTO ms FROM dbo.kv_runwait w
         WHERE w.pid = pg_catalog.pg_backend_pid() AND w.xid = pg_catalog.pg_current_xact_id_if_assigned();
    END IF;
    PERFORM pg_catalog.set_config('lock_timeout', greatest(coalesce(ms, 2000), 1) || 'ms', true);
END $$;

-- Takes the time since p_since (a wait of the run) off its allowance, and sets the lock
-- time-out to what is left. Without an allowance begun in this transaction the wait starts
-- one from the default.
CREATE OR REPLACE FUNCTION kv_run_spent(p_since timestamptz) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    took bigint := greatest(ceil(extract(epoch FROM pg_catalog.clock_timestamp() - p_since) * 1000)::bigint, 0);
BEGIN
    IF dbo.kv_runs_as_owner() THEN
        INSERT INTO dbo.kv_runwait AS w (pid, xid, ms_left, kept)
        VALUES (pg_catalog.pg_backend_pid(), pg_catalog.pg_current_xact_id(), greatest(2000 - took, 0), NULL)
        ON CONFLICT (pid) DO UPDATE
           SET ms_left = greatest(CASE WHEN w.xid = excluded.xid THEN w.ms_left ELSE 2000 END - took, 0),
               kept = CASE WHEN w.xid = excluded.xid THEN w.kept END,
               xid = excluded.xid;
    END IF;
    PERFORM dbo.kv_run_wait();
END $$;

-- Takes one of the server's locks (kv_lock) for a run, the wait taken off its allowance.
CREATE OR REPLACE FUNCTION kv_run_take(p_kind text, p_object integer DEFAULT 0, p_shared boolean DEFAULT false)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    t0 timestamptz := pg_catalog.clock_timestamp();
BEGIN
    PERFORM dbo.kv_run_wait();
    PERFORM dbo.kv_lock(p_kind, p_object, p_shared);
    PERFORM dbo.kv_run_spent(t0);
END $$;

-- The caller's lock time-out back, at the end of a run (as the run's row kept it).
CREATE OR REPLACE FUNCTION kv_run_end() RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    kept text;
BEGIN
    IF dbo.kv_runs_as_owner() THEN
        SELECT w.kept INTO kept FROM dbo.kv_runwait w
         WHERE w.pid = pg_catalog.pg_backend_pid() AND w.xid = pg_catalog.pg_current_xact_id_if_assigned();
    END IF;
    IF coalesce(kept, '') <> '' THEN
        PERFORM pg_catalog.set_config('lock_timeout', kept, true);
    END IF;
END $$;

-- Locks the rows of a table the run is about to lock in one statement (p_rows: their places,
-- p_mode: the strength that statement takes, FOR UPDATE for a delete or a foreign key's
-- referenced row changed, FOR KEY SHARE for one a new row names): every free one at once, then
-- each held one in turn with what is left of the run's allowance. A row changed meanwhile is
-- left to the statement, which waits for it with what is left as well.
CREATE OR REPLACE FUNCTION kv_run_lock(p_table text, p_rows tid[], p_mode text DEFAULT 'UPDATE') RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    t   text := dbo.kv_check_table(p_table);
    got tid[];
    r   tid;
    t0  timestamptz;
BEGIN
    IF p_mode NOT IN ('UPDATE', 'NO KEY UPDATE', 'SHARE', 'KEY SHARE') THEN
        RAISE EXCEPTION 'no row lock "%"', left(p_mode, 20);
    END IF;
    IF coalesce(cardinality(p_rows), 0) > 0 THEN
        EXECUTE format('SELECT coalesce(array_agg(x.ctid), ''{}'') FROM (SELECT t.ctid FROM dbo.%I t WHERE t.ctid = ANY ($1) '
                       'FOR %s OF t SKIP LOCKED) x', t, p_mode) INTO got USING p_rows;
        FOR r IN SELECT u FROM unnest(p_rows) u WHERE NOT u = ANY (got) ORDER BY u LOOP
            t0 := pg_catalog.clock_timestamp();
            PERFORM dbo.kv_run_wait();
            EXECUTE format('SELECT 1 FROM dbo.%I t WHERE t.ctid = $1 FOR %s OF t', t, p_mode) USING r;
            PERFORM dbo.kv_run_spent(t0);
        END LOOP;
    END IF;
    PERFORM dbo.kv_run_wait();
END $$;

-- (Kept for the sign-in's settlement, which waits for nothing: 1 ms for every wait.)
CREATE OR REPLACE FUNCTION kv_row_wait(p_ms integer DEFAULT 2000) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    cur integer := (SELECT s.setting::integer FROM pg_catalog.pg_settings s WHERE s.name = 'lock_timeout');
BEGIN
    IF cur = 0 OR cur > p_ms THEN
        PERFORM pg_catalog.set_config('lock_timeout', p_ms || 'ms', true);
    END IF;
END $$;

-- Who a session is: the operator signed in on it with his code and the session's process
-- number, or "未登录的会话" and the number when nobody is.
CREATE OR REPLACE FUNCTION kv_session_who(p integer) RETURNS text LANGUAGE sql STABLE AS $$
    SELECT coalesce((SELECT format('操作员%s（%s，会话%s）', u.user_name, u.userid, p)
                       FROM dbo.kv_session s JOIN dbo.users u ON u.userid = s.userid
                      WHERE s.pid = p
                        AND s.backend_start = (SELECT a.backend_start FROM pg_catalog.pg_stat_get_activity(p) a)),
                    format('未登录的会话（%s）', p))
$$;

-- The session at the root of what keeps session p waiting: p itself when it waits for nobody,
-- else (a save that waits for a clerk's row) the one it waits for, and so on.
CREATE OR REPLACE FUNCTION kv_root_holder(p integer) RETURNS integer LANGUAGE plpgsql STABLE AS $$
DECLARE
    seen integer[] := ARRAY[p];
    nxt  integer;
BEGIN
    FOR i IN 1..10 LOOP
        SELECT b INTO nxt FROM unnest(pg_catalog.pg_blocking_pids(p)) b
         WHERE b <> pg_catalog.pg_backend_pid() AND NOT b = ANY (seen) ORDER BY b LIMIT 1;
        EXIT WHEN nxt IS NULL;
        p := nxt;
        seen := seen || p;
    END LOOP;
    RETURN p;
END $$;

-- Who holds a row of table p_rel: the session whose transaction locked it (the row's xmax: a
-- transaction, a savepoint's, or a group of lockers, as a row locked both by a transaction and
-- by one of its savepoints or exception blocks), followed to the session that keeps that one
-- waiting, if any; NULL when the holder is gone. A savepoint or exception block that has ended
-- inside a transaction still open (a posting's) no longer shows its own number among the
-- locks: its transaction is the latest one begun before it among those that hold a lock on the
-- table.
DROP FUNCTION IF EXISTS kv_row_locker(xid);
CREATE OR REPLACE FUNCTION kv_row_locker(p_xmax xid, p_rel regclass DEFAULT NULL) RETURNS text LANGUAGE plpgsql STABLE AS $$
DECLARE
    xids text[] := ARRAY[p_xmax::text];
    p    integer;
BEGIN
    BEGIN
        -- a group's members (an xmax that is a plain transaction names no group, or one long gone)
        xids := xids || ARRAY(SELECT m.xid::text FROM pg_catalog.pg_get_multixact_members(p_xmax) m);
    EXCEPTION WHEN OTHERS THEN
        NULL;
    END;
    SELECT l.pid INTO p FROM pg_catalog.pg_locks l
     WHERE l.locktype = 'transactionid' AND l.transactionid::text = ANY (xids) AND l.granted AND l.mode = 'ExclusiveLock'
       AND l.pid <> pg_catalog.pg_backend_pid()
     ORDER BY l.transactionid::text = p_xmax::text DESC, l.pid LIMIT 1;
    IF p IS NULL AND p_rel IS NOT NULL THEN
        SELECT l.pid INTO p FROM pg_catalog.pg_locks l
         WHERE l.locktype = 'transactionid' AND l.granted AND l.mode = 'ExclusiveLock' AND l.pid <> pg_catalog.pg_backend_pid()
           AND l.transactionid::text::bigint <= (SELECT max(x::bigint) FROM unnest(xids) x)
           AND EXISTS (SELECT 1 FROM pg_catalog.pg_locks r WHERE r.locktype = 'relation' AND r.relation = p_rel AND r.pid = l.pid
                          AND r.granted
                          -- (another account set of the cluster has the same table under the same oid)
                          AND r.database = (SELECT d.oid FROM pg_catalog.pg_database d WHERE d.datname = pg_catalog.current_database()))
         ORDER BY l.transactionid::text::bigint DESC LIMIT 1;
    END IF;
    RETURN CASE WHEN p IS NOT NULL THEN dbo.kv_session_who(dbo.kv_root_holder(p)) END;
END $$;

-- Who holds a lock on a table that keeps the import's SHARE ROW EXCLUSIVE waiting (any write's,
-- or stronger): the first two, and how many more, each followed to the session that keeps it
-- waiting.
CREATE OR REPLACE FUNCTION kv_table_holders(p_table regclass) RETURNS text LANGUAGE sql STABLE AS $$
    WITH h AS (
        SELECT DISTINCT dbo.kv_root_holder(l.pid) AS pid FROM pg_catalog.pg_locks l
         WHERE l.locktype = 'relation' AND l.relation = p_table AND l.granted AND l.pid <> pg_catalog.pg_backend_pid()
           AND l.mode IN ('RowExclusiveLock', 'ShareUpdateExclusiveLock', 'ShareLock', 'ShareRowExclusiveLock',
                          'ExclusiveLock', 'AccessExclusiveLock')
           AND l.database = (SELECT d.oid FROM pg_catalog.pg_database d WHERE d.datname = pg_catalog.current_database()))
    SELECT (SELECT string_agg(dbo.kv_session_who(t.pid), '、' ORDER BY t.pid) FROM (SELECT pid FROM h ORDER BY pid LIMIT 2) t)
           || CASE WHEN (SELECT count(*) FROM h) > 2 THEN format('等%s个会话', (SELECT count(*) FROM h)) ELSE '' END
$$;

-- Who holds one of the server's locks (a kind of kv_lock and its object, NULL: any), besides
-- this session: the first two holders, and how many more.
DROP FUNCTION IF EXISTS kv_lock_holders(text);
CREATE OR REPLACE FUNCTION kv_lock_holders(p_kind text, p_object integer DEFAULT 0) RETURNS text LANGUAGE sql STABLE AS $$
    WITH h AS (
        SELECT DISTINCT dbo.kv_root_holder(l.pid) AS pid FROM pg_catalog.pg_locks l
         WHERE l.locktype = 'advisory' AND l.granted AND l.pid <> pg_catalog.pg_backend_pid()
           AND l.database = (SELECT d.oid FROM pg_catalog.pg_database d WHERE d.datname = pg_catalog.current_database())
           AND l.classid::integer = dbo.kv_lock_class(p_kind) AND l.objsubid = 2
           AND (p_object IS NULL OR l.objid::integer = p_object))
    SELECT (SELECT string_agg(dbo.kv_session_who(t.pid), '、' ORDER BY t.pid) FROM (SELECT pid FROM h ORDER BY pid LIMIT 2) t)
           || CASE WHEN (SELECT count(*) FROM h) > 2 THEN format('等%s个会话', (SELECT count(*) FROM h)) ELSE '' END
$$;

-- The message of a run that gave up waiting for a row (p_context: the error's context, which
-- names the row PostgreSQL waited for by its place in the table): the run, the bill, voucher
-- or row, and who holds it.
CREATE OR REPLACE FUNCTION kv_row_held(p_run text, p_context text) RETURNS text LANGUAGE plpgsql STABLE AS $$
DECLARE
    m    text[] := pg_catalog.regexp_match(coalesce(p_context, ''), 'tuple [(]([0-9]+),([0-9]+)[)] in relation "([a-z0-9_]+)"');
    rel  regclass;
    r    jsonb;
    x    xid;
    what text;
    who  text;
    k    record;
BEGIN
    -- the run gave up waiting for its own lock alone (kv_period_lock, kv_books_lock): the
    -- sessions whose saves, postings or runs hold it shared are named
    IF coalesce(p_context, '') ~ '"kv_period_lock"|"kv_books_lock"|kv_voucher_number_lock[(]' THEN
        who := CASE WHEN p_context ~ '"kv_period_lock"' THEN dbo.kv_lock_holders('stockperiod')
                    WHEN p_context ~ '"kv_books_lock"' THEN dbo.kv_lock_holders('books')
                    ELSE dbo.kv_lock_holders('vouchernumbers', NULL) END;
        IF who IS NOT NULL THEN
            RETURN format('%s没有完成：%s正在进行的%s还没有结束，等待超时，请等其结束后再试', p_run, who,
                          CASE WHEN p_context ~ '"kv_period_lock"' THEN '单据保存、记帐或计费'
                               WHEN p_context ~ '"kv_books_lock"' THEN '凭证保存、审核或登帐' ELSE '凭证保存' END);
        END IF;
        RETURN format('%s没有完成：等待其他用户正在进行的操作超时，请稍后再试', p_run);
    END IF;
    IF m IS NOT NULL THEN
        rel := pg_catalog.to_regclass('dbo.' || m[3]);
    END IF;
    IF rel IS NULL THEN
        RETURN format('%s没有完成：等待其他用户正在进行的操作超时，请稍后再试', p_run);
    END IF;
    EXECUTE format('SELECT to_jsonb(t), t.xmax FROM %s t WHERE t.ctid = $1', rel) INTO r, x
      USING format('(%s,%s)', m[1], m[2])::tid;
    SELECT b.name, b.mastertable = m[3] AS head INTO k FROM dbo.billkind b
     WHERE m[3] IN (b.mastertable, b.linestable, b.feestable);
    IF m[3] IN ('cw_pingzhengm', 'cw_pingzhengd') THEN
        IF m[3] = 'cw_pingzhengd' THEN
            SELECT to_jsonb(h) INTO r FROM dbo.cw_pingzhengm h WHERE h.billid = r->>'billid';
        END IF;
        what := format('凭证%s字第%s号', coalesce((SELECT t.name FROM dbo.credtype t WHERE t.credtypeid::text = r->>'credtypeid'), ''),
                       coalesce(r->>'credcode', r->>'credno', ''));
    ELSIF k.name IS NOT NULL THEN
        IF NOT k.head THEN
            EXECUTE format('SELECT to_jsonb(h) FROM dbo.%I h WHERE h.billid = $1',
                           (SELECT b.mastertable FROM dbo.billkind b WHERE m[3] IN (b.linestable, b.feestable)))
               INTO r USING r->>'billid';
        END IF;
        what := format('%s%s', k.name, coalesce(r->>'code', ''));
    ELSIF m[3] = 'iteminfo' THEN
        what := format('科目“%s %s”', r->>'itembm', r->>'itemmc');
    ELSIF r ? 'billtable' AND coalesce(r->>'billcode', '') <> '' THEN
        -- a batch or flow row: the bill it came from
        what := format('%s%s', coalesce((SELECT b.name FROM dbo.billkind b WHERE b.mastertable = r->>'billtable'), r->>'billtable'),
                       r->>'billcode');
    ELSE
        what := format('“%s”的一行数据', m[3]);
    END IF;
    who := CASE WHEN r IS NOT NULL THEN dbo.kv_row_locker(x, rel) END;
    RETURN format('%s没有完成：%s正被%s使用，等待超时，请等其结束后再试', p_run, what, coalesce(who, '其他会话'));
END $$;
