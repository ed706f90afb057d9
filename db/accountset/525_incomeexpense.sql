-- Other income and expense: the money lines of the posted bills with the names the report
-- windows show, and the totals per income or expense category as a tree. Only lines with a
-- category count, as posting books only those (kv_money_lines).

-- One row per money line: the category's LCODE in storeid, the pay type in clientid, the
-- account the money went to (income) or came from (expense) in vendorid.
DO $$
DECLARE
    v record;
BEGIN
    FOR v IN SELECT * FROM (VALUES ('viewqtsr', 'storeqtsrm', 'storeqtsrd', 'intype'),
                                   ('viewfykz', 'storefykzm', 'storefykzd', 'outtype')) AS t(name, master, lines, category)
    LOOP
        EXECUTE format(
            'CREATE VIEW %I AS '
            'SELECT m.billid, m.billtype, m.billdate, m.code, m.clientid, m.vendorid, m.empid, l.storeid, '
            '       coalesce(nullif(l.memo, ''''), m.memo)::varchar AS zhaiyao, l.quantity, '
            '       b.bankname AS vendorname, p.paytypename AS clientname, e.name AS empname, t.name AS storename '
            '  FROM dbo.%I m JOIN dbo.%I l ON l.billid = m.billid '
            '  LEFT JOIN dbo.bank b ON b.bankid = m.vendorid '
            '  LEFT JOIN dbo.paytype p ON p.paytypeid = m.clientid '
            '  LEFT JOIN dbo.employ e ON e.empid = m.empid '
            '  LEFT JOIN dbo.%I t ON t.lcode = l.storeid '
            ' WHERE m.flagpost = 1 AND coalesce(trim(l.storeid), '''') <> ''''',
            v.name, v.master, v.lines, v.category);
    END LOOP;
END $$;

-- Totals per category: every category with lines and every category above one, each with the
-- total of its own lines and of all categories under it. The top-level rows (parent "0000", or
-- a code missing from the category list) therefore add up to the total of the lines. A NULL
-- date or a blank handler means no filter. The conditions come as typed values, not as text.
-- Each row brings its category's name and parent (none for a code missing from the list); the
-- export's unit and amount columns stay empty.
CREATE OR REPLACE FUNCTION kv_category_totals(p_income boolean, p_begin_date date, p_end_date date, p_empid text)
RETURNS TABLE (lcode varchar, quantity numeric, name varchar, prevno varchar, unit varchar, amt numeric)
LANGUAGE sql STABLE AS $$
    WITH RECURSIVE
    lines AS (
        SELECT storeid, quantity, billdate, empid FROM dbo.viewqtsr WHERE p_income
        UNION ALL
        SELECT storeid, quantity, billdate, empid FROM dbo.viewfykz WHERE NOT p_income),
    cat AS (
        SELECT t.lcode, t.prevno, t.name FROM dbo.intype t WHERE p_income
        UNION ALL
        SELECT t.lcode, t.prevno, t.name FROM dbo.outtype t WHERE NOT p_income),
    own AS (
        SELECT l.storeid::varchar AS lcode, coalesce(sum(l.quantity), 0) AS q
          FROM lines l
         WHERE (p_begin_date IS NULL OR l.billdate >= p_begin_date)
           AND (p_end_date IS NULL OR l.billdate <= p_end_date)
           AND (kv_unset(p_empid) OR l.empid = p_empid)
         GROUP BY l.storeid),
    up (lcode, q, depth) AS (
        SELECT own.lcode, own.q, 0 FROM own
        UNION ALL
        SELECT c.prevno, up.q, up.depth + 1
          FROM up JOIN cat c ON c.lcode = up.lcode
         WHERE c.prevno <> '0000' AND c.prevno <> c.lcode AND up.depth < 32)
    SELECT t.lcode, t.q, c.name, c.prevno, NULL::varchar, NULL::numeric
      FROM (SELECT up.lcode, sum(up.q) AS q FROM up GROUP BY up.lcode) t
      LEFT JOIN cat c ON c.lcode = t.lcode
     ORDER BY t.lcode
$$;

CREATE OR REPLACE FUNCTION qtsrbilltree(p_begin_date date, p_end_date date, p_empid text)
RETURNS TABLE (lcode varchar, quantity numeric, name varchar, prevno varchar, unit varchar, amt numeric)
LANGUAGE sql STABLE AS $$ SELECT * FROM kv_category_totals(true, p_begin_date, p_end_date, p_empid) $$;

CREATE OR REPLACE FUNCTION fykzbilltree(p_begin_date date, p_end_date date, p_empid text)
RETURNS TABLE (lcode varchar, quantity numeric, name varchar, prevno varchar, unit varchar, amt numeric)
LANGUAGE sql STABLE AS $$ SELECT * FROM kv_category_totals(false, p_begin_date, p_end_date, p_empid) $$;
