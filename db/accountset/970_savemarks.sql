-- What a save leaves behind to tell whether it was stored. Each save of the client writes a
-- mark (a random 128-bit token the client made) in its own transaction, before anything else.
-- When the connection breaks and the answer is lost, the client asks on a new connection
-- whether its mark is there: the rows of the save and the mark commit together or not at all.
-- A transaction id or its status cannot tell this: after a crash the server may hand out again
-- an id whose work never reached the log, and then report it committed for somebody else.
CREATE TABLE kv_savemark (
    token  uuid PRIMARY KEY,
    made   timestamptz NOT NULL DEFAULT clock_timestamp(),   -- orders an operator's marks, also within one transaction
    -- false: written by the question after a lost answer, none of the save being there
    stored boolean NOT NULL DEFAULT true,
    -- the operator whose session wrote it (NULL: the owner's scripts)
    userid varchar(10)
);
CREATE INDEX kv_savemark_made ON kv_savemark (made);
CREATE INDEX kv_savemark_user ON kv_savemark (userid, made);

-- How many marks each operator keeps: a client asks about its mark as soon as the server
-- answers again (seconds, or minutes after a crash), and even sixteen workstations saving as
-- one operator at full speed take a quarter of an hour to write this many; a session that writes
-- marks in a loop pushes out only its own operator's oldest, and the table stays bounded
-- (about 10 MB an operator).
CREATE OR REPLACE FUNCTION kv_savemark_cap() RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT 100000 $$;

-- Drops a few marks older than a week, and now and then (one write in 64, by the server's own
-- chance, which no caller steers) an operator's oldest marks beyond the cap, a bounded number
-- each time, so that dropping always outruns writing. Rows another save is dropping at the
-- moment are skipped: no save waits for another.
CREATE OR REPLACE FUNCTION kv_savemark_prune(p_userid text) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    edge timestamptz;
BEGIN
    DELETE FROM dbo.kv_savemark
     WHERE token IN (SELECT s.token FROM dbo.kv_savemark s WHERE s.made < now() - interval '7 days'
                      ORDER BY s.made LIMIT 20 FOR UPDATE SKIP LOCKED);
    IF p_userid IS NOT NULL AND random() < 1.0 / 64 THEN
        SELECT s.made INTO edge FROM dbo.kv_savemark s WHERE s.userid = p_userid
         ORDER BY s.made DESC OFFSET dbo.kv_savemark_cap() LIMIT 1;
        IF edge IS NOT NULL THEN
            DELETE FROM dbo.kv_savemark
             WHERE token IN (SELECT s.token FROM dbo.kv_savemark s WHERE s.userid = p_userid AND s.made <= edge
                              ORDER BY s.made LIMIT 5000 FOR UPDATE SKIP LOCKED);
        END IF;
    END IF;
END $$;

-- Writes the save's mark, and drops old ones on the way.
CREATE OR REPLACE FUNCTION save_mark(p_token uuid) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    who text := dbo.kv_session_user();
BEGIN
    INSERT INTO dbo.kv_savemark (token, userid) VALUES (p_token, who);
    PERFORM dbo.kv_savemark_prune(who);
END $$;

-- How the save of a mark ended: 'stored' (its transaction committed), 'absent' (it did not and
-- never will), or 'open' (its transaction is still running and did not end within p_wait_ms,
-- 1 to 10,000 milliseconds). The answer writes the mark itself: a committed mark refuses it, a
-- running one makes it wait; where none is there, the mark is kept as taken (stored false), so
-- that a save still on its way to the old session can no longer commit, and asking again gives
-- the same answer. 'absent' holds once the question's own transaction commits: it is asked on
-- its own (autocommit), never inside a transaction that may still roll back. Where the answer
-- cannot be seen from this transaction (a snapshot older than the mark) it is 'open' too.
CREATE OR REPLACE FUNCTION save_outcome(p_token uuid, p_wait_ms integer) RETURNS text LANGUAGE plpgsql AS $$
DECLARE
    kept   text := current_setting('lock_timeout');
    answer text;
BEGIN
    IF p_token IS NULL THEN
        RETURN 'absent';
    END IF;
    PERFORM set_config('lock_timeout', least(greatest(coalesce(p_wait_ms, 0), 1), 10000) || 'ms', true);
    BEGIN
        INSERT INTO dbo.kv_savemark (token, stored, userid) VALUES (p_token, false, dbo.kv_session_user());
        answer := 'absent';
    EXCEPTION
        WHEN unique_violation THEN
            -- a mark committed after this transaction's snapshot (repeatable read or
            -- serializable) is not seen: nothing can be told in this transaction
            answer := CASE (SELECT m.stored FROM dbo.kv_savemark m WHERE m.token = p_token)
                      WHEN true THEN 'stored' WHEN false THEN 'absent' ELSE 'open' END;
        WHEN lock_not_available OR serialization_failure THEN
            answer := 'open';
    END;
    PERFORM set_config('lock_timeout', kept, true);
    IF answer = 'absent' THEN
        PERFORM dbo.kv_savemark_prune(dbo.kv_session_user());
    END IF;
    RETURN answer;
END $$;
