-- What a server function keeps about its own call: whether it may change posted bills (the
-- guards ask kv_in_posting()) and the balance changes a posting has not yet written. Both are
-- rows of owner tables that workstations can neither read nor write, keyed by the backend and
-- its top-level transaction, so nothing a session sets beforehand (a custom setting, a
-- temporary table, rows of its own) reaches them: only a function running with the owner's
-- rights writes them, and a new call starts from nothing.

-- The mark "inside the server's own posting": depth > 0 while such a function runs. A row of an
-- ended transaction (another xid) counts for nothing.
CREATE UNLOGGED TABLE kv_callstate (
    pid   integer PRIMARY KEY,
    xid   xid8 NOT NULL,
    depth integer NOT NULL
);

-- Balance changes of the posting under way (kv_balance_add), written together by
-- kv_balance_flush; key is kv_balance_key of the three ids.
CREATE UNLOGGED TABLE kv_balance_pend (
    pid       integer NOT NULL,
    key       text NOT NULL,
    xid       xid8 NOT NULL,
    storeid   text,
    goodsid   text,
    clientid  text,
    minqty    numeric NOT NULL,
    inqty     numeric NOT NULL,
    inamount  numeric NOT NULL,
    moutqty   numeric NOT NULL,
    outqty    numeric NOT NULL,
    outamount numeric NOT NULL,
    PRIMARY KEY (pid, key)
);

-- True while the statement runs with the owner's rights (inside a server function, or in an
-- owner's session), never for a workstation's own statement. kv_owner owns every function
-- (990_roles.sql); named, the test is inlined where it is used (the guards ask it on every
-- write).
CREATE OR REPLACE FUNCTION kv_runs_as_owner() RETURNS boolean LANGUAGE sql STABLE AS $$
    SELECT pg_catalog.pg_has_role(current_user, 'kv_owner', 'MEMBER')
$$;

-- Entered by every server function that may change posted bills, before it does; the
-- outermost entry of a transaction also forgets pending balance changes of earlier calls.
-- Outside the owner's rights (a trigger of a workstation's own statement) it does nothing:
-- such a mark would count for nothing anyway.
CREATE OR REPLACE FUNCTION kv_posting_begin() RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    x xid8;
    d integer;
BEGIN
    IF NOT dbo.kv_runs_as_owner() THEN
        RETURN;
    END IF;
    x := pg_catalog.pg_current_xact_id();
    INSERT INTO dbo.kv_callstate AS c (pid, xid, depth) VALUES (pg_catalog.pg_backend_pid(), x, 1)
    ON CONFLICT (pid) DO UPDATE SET depth = CASE WHEN c.xid = x THEN c.depth + 1 ELSE 1 END, xid = x
    RETURNING c.depth INTO d;
    IF d = 1 THEN
        DELETE FROM dbo.kv_balance_pend WHERE pid = pg_catalog.pg_backend_pid();
    END IF;
END $$;

-- Left again when the function's changes to posted bills are done.
CREATE OR REPLACE FUNCTION kv_posting_end() RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    IF NOT dbo.kv_runs_as_owner() THEN
        RETURN;
    END IF;
    UPDATE dbo.kv_callstate SET depth = greatest(depth - 1, 0)
     WHERE pid = pg_catalog.pg_backend_pid() AND xid = pg_catalog.pg_current_xact_id() AND depth > 0;
END $$;
