-- What one session may do to another, in every database of a cluster: a workstation neither
-- cancels nor ends another backend (pg_cancel_backend, pg_terminate_backend: a login may signal
-- every backend of its own role, and every workstation is the same role) nor takes an advisory
-- lock of any kind (a session-level one outlives COMMIT; the server's own locks are taken by
-- its functions and guards, which run with the owner's rights where they take one), nor makes a
-- large object (one stays in the database after the session, without bound; the program uses
-- none, and a workstation may write only those it owns). Granted to
-- the owner, who ends a workstation's session (it is a member of kv_workstation) and whose
-- functions take the locks. The functions are the superuser's, in each database's own catalogue:
-- db/create-accountset runs this in every database that takes connections, template1 included,
-- so that a database made later (the program's 新建帐套) has it from the start; scripts/serve
-- again. Run twice, it changes nothing.
DO $$
DECLARE
    f regprocedure;
    owner_role boolean := EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = 'kv_owner');
BEGIN
    FOR f IN SELECT p.oid FROM pg_catalog.pg_proc p
              WHERE p.pronamespace = 'pg_catalog'::regnamespace
                AND (p.proname IN ('pg_cancel_backend', 'pg_terminate_backend', 'lo_creat', 'lo_create', 'lo_from_bytea')
                     OR p.proname ~ '^pg_(try_)?advisory_') LOOP
        EXECUTE format('REVOKE EXECUTE ON FUNCTION %s FROM PUBLIC', f);
        IF owner_role THEN
            EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO kv_owner', f);
        END IF;
    END LOOP;
END $$;
