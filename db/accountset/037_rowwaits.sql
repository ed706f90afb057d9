-- How long the server's runs wait for a row another session holds, and for their own lock. A run that holds one of the
-- server's locks (the stock period alone, the books alone, the fee run) keeps every save,
-- posting and number draw behind that lock waiting while it waits for a row; a clerk's open
-- transaction could hold the row for as long as he likes. So once a run has its lock it waits
-- for a row only briefly (kv_row_wait: the lock time-out for the rest of the transaction, or
-- the caller's own when shorter) and then gives up with a message that names the row and who
-- holds it (kv_row_held). Postings hold rows for milliseconds, and none of them runs beside a
-- run that holds the lock alone; so only a transaction left open meets the time-out.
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

-- Who holds a row: the session whose transaction locked it (the row's xmax, a transaction or a
-- group of lockers); NULL when the holder is gone.
CREATE OR REPLACE FUNCTION kv_row_locker(p_xmax xid) RETURNS text LANGUAGE plpgsql STABLE AS $$
DECLARE
    xids text[] := ARRAY[p_xmax::text];
    p    integer;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_locks l
                    WHERE l.locktype = 'transactionid' AND l.transactionid = p_xmax AND l.granted) THEN
        BEGIN
            -- several sessions share the row (FOR SHARE, FOR KEY SHARE): its xmax names the group
            SELECT array_agg(m.xid::text) INTO xids FROM pg_catalog.pg_get_multixact_members(p_xmax) m;
        EXCEPTION WHEN OTHERS THEN
            RETURN NULL;
        END;
    END IF;
    SELECT l.pid INTO p FROM pg_catalog.pg_locks l
     WHERE l.locktype = 'transactionid' AND l.transactionid::text = ANY (xids) AND l.granted AND l.mode = 'ExclusiveLock'
       AND l.pid <> pg_catalog.pg_backend_pid()
     ORDER BY l.pid LIMIT 1;
    RETURN CASE WHEN p IS NOT NULL THEN dbo.kv_session_who(p) END;
END $$;

-- Who holds one of the server's locks (a kind of kv_lock and its object, NULL: any), besides
-- this session: the first two holders, and how many more.
DROP FUNCTION IF EXISTS kv_lock_holders(text);
CREATE OR REPLACE FUNCTION kv_lock_holders(p_kind text, p_object integer DEFAULT 0) RETURNS text LANGUAGE sql STABLE AS $$
    WITH h AS (
        SELECT DISTINCT l.pid FROM pg_catalog.pg_locks l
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
    ELSE
        what := format('“%s”的一行数据', m[3]);
    END IF;
    who := CASE WHEN r IS NOT NULL THEN dbo.kv_row_locker(x) END;
    RETURN format('%s没有完成：%s正被%s使用，等待超时，请等其结束后再试', p_run, what, coalesce(who, '其他会话'));
END $$;
