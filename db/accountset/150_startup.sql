-- The start-of-day calls of the main window. Placeholders that let the program start until the
-- period-run scripts define what they do; a later script replaces them (DROP FUNCTION first
-- when it changes the result type).
CREATE OR REPLACE FUNCTION update_data() RETURNS void LANGUAGE plpgsql AS $$
BEGIN
END $$;

-- The cold-storage fee settlement run at the start of the day: nothing to do.
DROP FUNCTION IF EXISTS lengcangjiesuanroot();
CREATE OR REPLACE FUNCTION lengcangjiesuanroot() RETURNS TABLE (issuccess integer, returnstring varchar)
LANGUAGE sql AS $$
    SELECT 1, ''::varchar
$$;
