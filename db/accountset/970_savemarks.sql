-- What a save leaves behind to tell whether it was stored. Each save of the client writes a
-- mark (a random 128-bit token the client made) in its own transaction, before anything else.
-- When the connection breaks and the answer is lost, the client asks on a new connection
-- whether its mark is there: the rows of the save and the mark commit together or not at all.
-- A transaction id or its status cannot tell this: after a crash the server may hand out again
-- an id whose work never reached the log, and then report it committed for somebody else.
CREATE TABLE kv_savemark (
    token  uuid PRIMARY KEY,
    -- the mark's place in the order marks are written, which the server answers when it writes
    -- one: the client keeps it with its token, to tell a mark dropped since from one never written
    place  bigint GENERATED ALWAYS AS IDENTITY,
    made   timestamptz NOT NULL DEFAULT clock_timestamp(),
    -- false: written by the question after a lost answer, none of the save being there
    stored boolean NOT NULL DEFAULT true,
    -- the operator whose session wrote it (NULL: the owner's scripts)
    userid varchar(10)
);
CREATE INDEX kv_savemark_made ON kv_savemark (made);
CREATE INDEX kv_savemark_user ON kv_savemark (userid, place);

-- How far each operator's marks ('' for those of the owner's scripts) have been dropped: every
-- dropped mark had a place at most this one. A mark that is not there, asked about with a place
-- not beyond it, may belong to a save that was stored: nobody can tell any more.
CREATE TABLE kv_savemark_dropped (
    userid varchar(10) PRIMARY KEY,
    place  bigint NOT NULL DEFAULT 0
);
-- Written by the server's functions alone (protected, 990_roles.sql): a workstation that lowered
-- it would have a stored save whose mark was dropped told as not stored.

-- How many marks each operator keeps: a client asks about its mark as soon as the server
-- answers again (seconds, or minutes after a crash), and even sixteen workstations saving as
-- one operator at full speed take a quarter of an hour to write this many; a session that writes
-- marks in a loop pushes out only its own operator's oldest, and the table stays bounded
-- (about 10 MB an operator).
CREATE OR REPLACE FUNCTION kv_savemark_cap() RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT 100000 $$;

-- Drops the oldest marks of one operator (who: '' for the owner's scripts), at most `most` of
-- them, only those at or before place `upto` and made before `before` (NULL: any), and records
-- how far it dropped, in the same transaction. While another save drops that operator's marks
-- (it holds the record until it ends) the operator is skipped: no save waits for another, and
-- no dropped mark is ever beyond the record.
CREATE OR REPLACE FUNCTION kv_savemark_drop(who text, upto bigint, before timestamptz, most integer)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    reached bigint;
BEGIN
    INSERT INTO dbo.kv_savemark_dropped (userid) VALUES (who) ON CONFLICT DO NOTHING;
    PERFORM 1 FROM dbo.kv_savemark_dropped d WHERE d.userid = who FOR UPDATE SKIP LOCKED;
    IF NOT FOUND THEN
        RETURN;
    END IF;
    IF who = '' THEN
        WITH gone AS (
            DELETE FROM dbo.kv_savemark
             WHERE token IN (SELECT s.token FROM dbo.kv_savemark s
                              WHERE s.userid IS NULL AND (upto IS NULL OR s.place <= upto)
                                AND (before IS NULL OR s.made < before)
                              ORDER BY s.place LIMIT most FOR UPDATE SKIP LOCKED)
            RETURNING place)
        SELECT max(g.place) INTO reached FROM gone g;
    ELSE
        WITH gone AS (
            DELETE FROM dbo.kv_savemark
             WHERE token IN (SELECT s.token FROM dbo.kv_savemark s
                              WHERE s.userid = who AND (upto IS NULL OR s.place <= upto)
                                AND (before IS NULL OR s.made < before)
                              ORDER BY s.place LIMIT most FOR UPDATE SKIP LOCKED)
            RETURNING place)
        SELECT max(g.place) INTO reached FROM gone g;
    END IF;
    IF reached IS NOT NULL THEN
        UPDATE dbo.kv_savemark_dropped d SET place = greatest(d.place, reached) WHERE d.userid = who;
    END IF;
END $$;

-- Drops a few marks older than a week, and now and then (one write in 64, by the server's own
-- chance, which no caller steers) an operator's oldest marks beyond the cap, a bounded number
-- each time, so that dropping always outruns writing.
CREATE OR REPLACE FUNCTION kv_savemark_prune(p_userid text) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    who  text;
    edge bigint;
BEGIN
    FOR who IN SELECT DISTINCT coalesce(o.userid, '')
                 FROM (SELECT s.userid FROM dbo.kv_savemark s WHERE s.made < now() - interval '7 days'
                        ORDER BY s.made LIMIT 20) o LOOP
        PERFORM dbo.kv_savemark_drop(who, NULL, now() - interval '7 days', 20);
    END LOOP;
    IF p_userid IS NOT NULL AND random() < 1.0 / 64 THEN
        SELECT s.place INTO edge FROM dbo.kv_savemark s WHERE s.userid = p_userid
         ORDER BY s.place DESC OFFSET dbo.kv_savemark_cap() LIMIT 1;
        IF edge IS NOT NULL THEN
            PERFORM dbo.kv_savemark_drop(p_userid, edge, NULL, 5000);
        END IF;
    END IF;
END $$;

-- Writes the save's mark, drops old ones on the way, and answers the mark's place.
DROP FUNCTION IF EXISTS save_mark(uuid);
CREATE FUNCTION save_mark(p_token uuid) RETURNS bigint LANGUAGE plpgsql AS $$
DECLARE
    who  text := dbo.kv_session_user();
    kept bigint;
BEGIN
    INSERT INTO dbo.kv_savemark (token, userid) VALUES (p_token, who) RETURNING place INTO kept;
    PERFORM dbo.kv_savemark_prune(who);
    RETURN kept;
END $$;

-- How the save of a mark ended: 'stored' (its transaction committed), 'absent' (it did not and
-- never will), 'open' (its transaction is still running and did not end within p_wait_ms,
-- 1 to 10,000 milliseconds), or 'gone' (no mark is there, but the save's place, which save_mark
-- answered, is not beyond the asking operator's marks dropped since: it may have been stored,
-- and nobody can tell any more). The answer writes the mark itself: a committed mark refuses it, a
-- running one makes it wait; where none is there, the mark is kept as taken (stored false), so
-- that a save still on its way to the old session can no longer commit, and asking again gives
-- the same answer. 'absent' holds once the question's own transaction commits: it is asked on
-- its own (autocommit), never inside a transaction that may still roll back. Where the answer
-- cannot be seen from this transaction (a snapshot older than the mark) it is 'open' too.
-- Without a place (the client never heard save_mark's answer, and so never sent COMMIT) a mark
-- that is not there is 'absent'.
DROP FUNCTION IF EXISTS save_outcome(uuid, integer);
DROP FUNCTION IF EXISTS save_outcome(uuid, integer, bigint);
CREATE FUNCTION save_outcome(p_token uuid, p_wait_ms integer, p_place bigint DEFAULT NULL) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
    kept   text := current_setting('lock_timeout');
    who    text := dbo.kv_session_user();
    answer text;
BEGIN
    IF p_token IS NULL THEN
        RETURN 'absent';
    END IF;
    PERFORM set_config('lock_timeout', least(greatest(coalesce(p_wait_ms, 0), 1), 10000) || 'ms', true);
    BEGIN
        INSERT INTO dbo.kv_savemark (token, stored, userid) VALUES (p_token, false, who);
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
    -- a taken mark, written now or by an earlier question, proves nothing of a save whose own
    -- mark may have been dropped before it was taken
    IF answer = 'absent' AND p_place IS NOT NULL
       AND EXISTS (SELECT 1 FROM dbo.kv_savemark_dropped d WHERE d.userid = coalesce(who, '') AND d.place >= p_place) THEN
        answer := 'gone';
    END IF;
    IF answer IN ('absent', 'gone') THEN
        PERFORM dbo.kv_savemark_prune(who);
    END IF;
    RETURN answer;
END $$;
