-- What a save leaves behind to tell whether it was stored. Each save of the client writes a
-- mark (a random 128-bit token the client made) in its own transaction, before anything else.
-- When the connection breaks and the answer is lost, the client asks on a new connection
-- whether its mark is there: the rows of the save and the mark commit together or not at all.
-- A transaction id or its status cannot tell this: after a crash the server may hand out again
-- an id whose work never reached the log, and then report it committed for somebody else.
CREATE TABLE kv_savemark (
    token  uuid PRIMARY KEY,
    made   timestamptz NOT NULL DEFAULT now(),
    -- false: written by the question after a lost answer, none of the save being there
    stored boolean NOT NULL DEFAULT true
);
CREATE INDEX kv_savemark_made ON kv_savemark (made);

-- Writes the save's mark, and drops a few marks older than a week on the way, skipping any
-- another save is dropping at the moment, so that no save waits for another.
CREATE OR REPLACE FUNCTION save_mark(p_token uuid) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO dbo.kv_savemark (token) VALUES (p_token);
    DELETE FROM dbo.kv_savemark
     WHERE token IN (SELECT s.token FROM dbo.kv_savemark s WHERE s.made < now() - interval '7 days'
                      ORDER BY s.made LIMIT 20 FOR UPDATE SKIP LOCKED);
END $$;

-- How the save of a mark ended: 'stored' (its transaction committed), 'absent' (it did not and
-- never will), or 'open' (its transaction is still running and did not end within p_wait_ms,
-- 1 to 10,000 milliseconds). The answer writes the mark itself: a committed mark refuses it, a
-- running one makes it wait; where none is there, the mark is kept as taken (stored false), so
-- that a save still on its way to the old session can no longer commit, and asking again gives
-- the same answer.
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
        INSERT INTO dbo.kv_savemark (token, stored) VALUES (p_token, false);
        answer := 'absent';
    EXCEPTION
        WHEN unique_violation THEN
            answer := CASE WHEN (SELECT m.stored FROM dbo.kv_savemark m WHERE m.token = p_token) THEN 'stored' ELSE 'absent' END;
        WHEN lock_not_available THEN
            answer := 'open';
    END;
    PERFORM set_config('lock_timeout', kept, true);
    RETURN answer;
END $$;
