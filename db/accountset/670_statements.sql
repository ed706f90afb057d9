-- Statements and their templates: the profit statement, the balance sheet and the cash-flow
-- statement, each a template table pair and a statement table pair (head and lines of
-- letter-named text cells). A template cell that starts with "=" is a formula, evaluated on the
-- server against the ledger when a statement is generated or recalculated; any other cell is
-- copied as it stands. The formula language (see db/README.md):
--   numbers, + - * /, parentheses;
--   a cell of another line: its letter and the line number of that line (column B; for the
--   balance sheet's right half, G and H, column F), e.g. C1 or H32;
--   ledger functions over a list of subjects (a code takes its sub-subjects; a:b every subject
--   of a's code length from a to b), the amount on the side of the first subject named:
--     QM closing balance, QC opening balance of the statement period, NC opening of the year,
--     FS movement of the period, LJ movement of the year to the period's end (both without the
--     carry-forward of profit and loss), JF and DF debit and credit movement of the period;
--   XJ(items): the cash flow of the cash-flow items (and their sub-items) in the period, on the
--     side of the first item (inflows positive for an inflow item).
-- A statement period is a year ('2013', the months of the books in that year) or a month
-- ('201303').

CREATE TABLE kv_statement_kind (
    kind        integer PRIMARY KEY,
    tmplmaster  text NOT NULL,
    tmpllines   text NOT NULL,
    stmtmaster  text NOT NULL,
    stmtlines   text NOT NULL,
    letters     text[] NOT NULL,   -- the cells of the statement lines
    title       text NOT NULL
);

CREATE TABLE kv_statementm (
    billid        varchar(20) PRIMARY KEY,
    code          varchar(200),
    billdate      date,
    yyyymm        varchar(10),
    billtype      integer DEFAULT 711,
    makeman       varchar(50),
    postman       varchar(50),
    flagpost      integer NOT NULL DEFAULT 0,
    memo          varchar(500),
    oldbillcode   varchar(50),
    empid         varchar(20),
    sflag         smallint DEFAULT 0,
    referbillcode varchar(20),
    unitid        varchar(20),
    bumenid       varchar(20),
    danweiname    varchar(200)
);
CREATE TABLE kv_statementd (
    itemno varchar(20) PRIMARY KEY,
    billid varchar(20) NOT NULL,
    unitid varchar(20),
    xuhao  integer,
    a varchar(500), b varchar(500), c varchar(500), d varchar(500), e varchar(500), f varchar(500)
);

-- An enabled template or statement (flagpost 1) keeps its head and lines (the bill guard of
-- the lines), the name of who enabled it included; only disabling it and the server's own
-- generation and recalculation change it. Who enabled it is the session's operator, whatever
-- the window sends (in the owner's session, what it sends).
CREATE OR REPLACE FUNCTION kv_statement_guard_head() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF kv_in_posting() THEN
        RETURN CASE WHEN TG_OP = 'DELETE' THEN old ELSE new END;
    END IF;
    IF TG_OP = 'DELETE' AND old.flagpost = 1 THEN
        RAISE EXCEPTION '此单据已经记帐不能删除！' USING ERRCODE = 'P0001';
    END IF;
    IF TG_OP = 'UPDATE' AND old.flagpost = 1 AND new.flagpost = 1 AND to_jsonb(new) <> to_jsonb(old) THEN
        RAISE EXCEPTION '此单据已经记帐不能修改！' USING ERRCODE = 'P0001';
    END IF;
    IF TG_OP <> 'DELETE' THEN
        IF new.flagpost = 1 AND (TG_OP = 'INSERT' OR old.flagpost IS DISTINCT FROM 1) THEN
            new.postman := kv_operator_name(new.postman);
        END IF;
    END IF;
    RETURN CASE WHEN TG_OP = 'DELETE' THEN old ELSE new END;
END $$;
-- Makes one table pair of a statement kind with the extra cells given.
CREATE OR REPLACE FUNCTION kv_create_statement(p_master text, p_lines text, p_cells text[]) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    c text;
BEGIN
    EXECUTE format('CREATE TABLE %I (LIKE kv_statementm INCLUDING ALL)', p_master);
    EXECUTE format('CREATE TABLE %I (LIKE kv_statementd INCLUDING ALL)', p_lines);
    FOREACH c IN ARRAY p_cells LOOP
        EXECUTE format('ALTER TABLE %I ADD COLUMN %I varchar(500)', p_lines, c);
    END LOOP;
    EXECUTE format('ALTER TABLE %I ADD FOREIGN KEY (billid) REFERENCES %I (billid)
                    ON DELETE CASCADE ON UPDATE CASCADE', p_lines, p_master);
    EXECUTE format('CREATE INDEX %I ON %I (billid)', p_lines || '_bill', p_lines);
    EXECUTE format('CREATE TRIGGER kv_guard BEFORE INSERT OR UPDATE OR DELETE ON %I
                    FOR EACH ROW EXECUTE FUNCTION kv_statement_guard_head()', p_master);
    PERFORM kv_guard_lines(p_lines, p_master);
END $$;

SELECT kv_create_statement('storecw_lrbmbm', 'storecw_lrbmbd', '{}');
SELECT kv_create_statement('storecw_lrbm', 'storecw_lrbd', '{}');
SELECT kv_create_statement('storecw_zcfzbmbm', 'storecw_zcfzbmbd', '{g,h,i,j,k}');
SELECT kv_create_statement('storecw_zcfzbm', 'storecw_zcfzbd', '{g,h,i,k}');
SELECT kv_create_statement('storecw_xjllbmbm', 'storecw_xjllbmbd', '{}');
SELECT kv_create_statement('storecw_xjllbm', 'storecw_xjllbd', '{}');
INSERT INTO dbo.kv_statement_kind VALUES
    (1, 'storecw_lrbmbm', 'storecw_lrbmbd', 'storecw_lrbm', 'storecw_lrbd', '{a,b,c,d,e,f}', '利润表'),
    (2, 'storecw_zcfzbmbm', 'storecw_zcfzbmbd', 'storecw_zcfzbm', 'storecw_zcfzbd', '{a,b,c,d,e,f,g,h,i,k}', '资产负债表'),
    (3, 'storecw_xjllbmbm', 'storecw_xjllbmbd', 'storecw_xjllbm', 'storecw_xjllbd', '{a,b,c,d,e,f}', '现金流量表');

-- The subjects a function's list names: a code with its sub-subjects (their balances are rolled
-- up into it, so the code alone), a:b every subject of a's code length between a and b.
CREATE OR REPLACE FUNCTION kv_stmt_subjects(p_list text) RETURNS TABLE (itembm varchar, jhd integer, pos integer)
LANGUAGE plpgsql STABLE AS $$
DECLARE
    part text;
    a text;
    b text;
    n integer := 0;
BEGIN
    FOREACH part IN ARRAY string_to_array(regexp_replace(p_list, '[[:space:]]', '', 'g'), ',') LOOP
        n := n + 1;
        a := split_part(part, ':', 1);
        b := coalesce(nullif(split_part(part, ':', 2), ''), a);
        IF NOT EXISTS (SELECT 1 FROM dbo.iteminfo i WHERE i.itembm = a) THEN
            RAISE EXCEPTION '科目%不存在', a USING ERRCODE = 'P0001';
        END IF;
        RETURN QUERY SELECT i.itembm, i.jhd, n FROM dbo.iteminfo i
                      WHERE length(i.itembm) = length(a) AND i.itembm BETWEEN a AND b;
    END LOOP;
END $$;

-- One ledger function over its list for the periods bp..ep (y: the statement is a year).
CREATE OR REPLACE FUNCTION kv_stmt_fn(p_fn text, p_list text, bp char(6), ep char(6), y boolean) RETURNS numeric
LANGUAGE plpgsql STABLE AS $$
DECLARE
    side integer;
    v numeric;
BEGIN
    IF p_fn = 'XJ' THEN
        IF NOT EXISTS (SELECT 1 FROM dbo.cw_cash WHERE cw_cashid = split_part(split_part(p_list, ',', 1), ':', 1)) THEN
            RAISE EXCEPTION '现金流量项目%不存在', split_part(split_part(p_list, ',', 1), ':', 1) USING ERRCODE = 'P0001';
        END IF;
        side := (SELECT dcflag FROM dbo.cw_cash WHERE cw_cashid = split_part(split_part(p_list, ',', 1), ':', 1));
        SELECT coalesce(sum(i.debit - i.credit), 0) INTO v
          FROM dbo.cw_cashitem i
         WHERE EXISTS (SELECT 1 FROM unnest(string_to_array(regexp_replace(p_list, '[[:space:]]', '', 'g'), ',')) l
                        WHERE i.cw_cashid LIKE split_part(l, ':', 1) || '%'
                           OR (split_part(l, ':', 2) <> '' AND length(i.cw_cashid) >= length(split_part(l, ':', 1))
                               AND left(i.cw_cashid, length(split_part(l, ':', 1))) BETWEEN split_part(l, ':', 1) AND split_part(l, ':', 2)))
           AND (i.billid IN (SELECT billid FROM dbo.cw_pingzhengm WHERE yyyymm BETWEEN bp AND ep AND flagpost = 1)
                OR (i.billid = '11111111' AND y AND left(kv_books_start(), 4) = left(bp, 4)));
        RETURN side * v;
    END IF;
    side := (SELECT s.jhd FROM kv_stmt_subjects(p_list) s ORDER BY s.pos LIMIT 1);
    side := coalesce(side, (SELECT i.jhd FROM dbo.iteminfo i WHERE i.itembm = split_part(split_part(regexp_replace(p_list, '[[:space:]]', '', 'g'), ',', 1), ':', 1)));
    SELECT CASE p_fn
             WHEN 'QM' THEN sum(b.closing) FILTER (WHERE b.yyyymm = ep)
             WHEN 'QC' THEN sum(b.opening) FILTER (WHERE b.yyyymm = bp)
             WHEN 'NC' THEN sum(b.closing - b.ydebit + b.ycredit) FILTER (WHERE b.yyyymm = ep)
             WHEN 'FS' THEN sum((b.debit - b.cfdebit) - (b.credit - b.cfcredit))
             WHEN 'LJ' THEN sum((b.ydebit - b.ycfdebit) - (b.ycredit - b.ycfcredit)) FILTER (WHERE b.yyyymm = ep)
             WHEN 'JF' THEN sum(b.debit) * side
             WHEN 'DF' THEN sum(b.credit) * side
           END
      INTO v
      FROM dbo.cw_balance b
     WHERE b.yyyymm BETWEEN bp AND ep AND b.itembm IN (SELECT s.itembm FROM kv_stmt_subjects(p_list) s);
    RETURN side * coalesce(v, 0);
END $$;

-- The cells of the statement being filled: scratch rows of the owner's, keyed by the backend
-- that fills them (a call clears its backend's rows before and after; only the statement
-- functions write them), so nothing a session made stands in for them.
CREATE UNLOGGED TABLE kv_stmt_cells (
    pid     integer NOT NULL,
    pos     integer NOT NULL,
    letter  text NOT NULL,
    text    text,
    formula text,
    value   numeric,
    state   integer,
    PRIMARY KEY (pid, pos, letter)
);

-- The value of one formula cell ("C5" names the cell; the lines are this backend's rows of
-- kv_stmt_cells), evaluating the cells it refers to first.
CREATE OR REPLACE FUNCTION kv_stmt_cell(p_pos integer, p_letter text, bp char(6), ep char(6), y boolean) RETURNS numeric
LANGUAGE plpgsql AS $$
DECLARE
    f      text;
    st     integer;
    v      numeric;
    tok    text[];
    sqltxt text := '';
    rest   text;
    depth  integer;
    args   text;
    refpos integer;
    place  text := format('第%s行%s列', p_pos, upper(p_letter));
BEGIN
    SELECT formula, state, value INTO f, st, v FROM dbo.kv_stmt_cells
     WHERE pid = pg_backend_pid() AND pos = p_pos AND letter = p_letter;
    IF st = 2 THEN
        RETURN v;
    ELSIF st = 1 THEN
        RAISE EXCEPTION '%的公式循环引用了自己', place USING ERRCODE = 'P0001';
    ELSIF f IS NULL THEN
        -- a cell without formula counts with the number it holds (empty: 0)
        SELECT CASE WHEN value IS NULL THEN 0 ELSE value END INTO v FROM dbo.kv_stmt_cells
         WHERE pid = pg_backend_pid() AND pos = p_pos AND letter = p_letter;
        RETURN coalesce(v, 0);
    END IF;
    UPDATE dbo.kv_stmt_cells SET state = 1 WHERE pid = pg_backend_pid() AND pos = p_pos AND letter = p_letter;
    rest := substr(f, 2);
    BEGIN
        WHILE rest <> '' LOOP
            IF rest ~ '^[[:space:]]' THEN
                rest := regexp_replace(rest, '^[[:space:]]+', '');
            ELSIF rest ~* '^[a-z]{2}[[:space:]]*[(]' THEN
                tok := regexp_match(rest, '^([A-Za-z]{2})[[:space:]]*[(]([^()]*)[)]');
                IF tok IS NULL THEN
                    RAISE EXCEPTION '函数%的括号不配对', upper(left(rest, 2)) USING ERRCODE = 'P0001';
                END IF;
                IF upper(tok[1]) NOT IN ('QM', 'QC', 'NC', 'FS', 'LJ', 'JF', 'DF', 'XJ') THEN
                    RAISE EXCEPTION '不认识的函数%', upper(tok[1]) USING ERRCODE = 'P0001';
                END IF;
                args := regexp_replace(tok[2], '[[:space:]]', '', 'g');
                IF args !~ '^[0-9]+(:[0-9]+)?(,[0-9]+(:[0-9]+)?)*$' THEN
                    RAISE EXCEPTION '函数%的参数“%”应为科目代码（或项目代码）、代码范围a:b，以逗号分隔', upper(tok[1]), tok[2]
                          USING ERRCODE = 'P0001';
                END IF;
                sqltxt := sqltxt || format('(%s)', kv_stmt_fn(upper(tok[1]), args, bp, ep, y));
                rest := substr(rest, length((regexp_match(rest, '^[A-Za-z]{2}[[:space:]]*[(][^()]*[)]'))[1]) + 1);
            ELSIF rest ~* '^[a-k][0-9]+' THEN
                tok := regexp_match(rest, '^([A-Ka-k])([0-9]+)');
                SELECT c.pos INTO refpos FROM dbo.kv_stmt_cells c
                 WHERE c.pid = pg_backend_pid() AND c.letter = CASE WHEN lower(tok[1]) IN ('g', 'h') THEN 'f' ELSE 'b' END
                   AND trim(c.text) = tok[2] ORDER BY c.pos LIMIT 1;
                IF refpos IS NULL THEN
                    RAISE EXCEPTION '引用的行次%不存在', tok[2] USING ERRCODE = 'P0001';
                END IF;
                sqltxt := sqltxt || format('(%s)', kv_stmt_cell(refpos, lower(tok[1]), bp, ep, y));
                rest := substr(rest, length(tok[1] || tok[2]) + 1);
            ELSIF rest ~ '^[0-9]+([.][0-9]+)?' THEN
                tok := regexp_match(rest, '^([0-9]+([.][0-9]+)?)');
                sqltxt := sqltxt || tok[1] || '::numeric';
                rest := substr(rest, length(tok[1]) + 1);
            ELSIF rest ~ '^[-+*/()]' THEN
                sqltxt := sqltxt || left(rest, 1);
                rest := substr(rest, 2);
            ELSE
                RAISE EXCEPTION '不认识的内容“%”', left(rest, 10) USING ERRCODE = 'P0001';
            END IF;
        END LOOP;
        IF sqltxt = '' THEN
            v := 0;
        ELSE
            EXECUTE 'SELECT round((' || sqltxt || ')::numeric, 2)' INTO v;
        END IF;
    EXCEPTION
        WHEN division_by_zero THEN
            RAISE EXCEPTION '%的公式“%”有误：除数为零', place, f USING ERRCODE = 'P0001';
        WHEN numeric_value_out_of_range THEN
            RAISE EXCEPTION '%的公式“%”有误：数值超出范围', place, f USING ERRCODE = 'P0001';
        WHEN syntax_error THEN
            RAISE EXCEPTION '%的公式“%”有误：公式不完整或括号不配对', place, f USING ERRCODE = 'P0001';
        WHEN raise_exception THEN
            IF SQLERRM LIKE '第%行%列的公式%' THEN
                RAISE;
            END IF;
            RAISE EXCEPTION '%的公式“%”有误：%', place, f, SQLERRM USING ERRCODE = 'P0001';
    END;
    -- a cell shows what the ledger can hold, written out in full
    IF abs(v) >= 1e16 THEN
        RAISE EXCEPTION '%的公式“%”有误：结果超出了报表能记录的范围（绝对值须小于10,000,000,000,000,000）', place, f
              USING ERRCODE = 'P0001';
    END IF;
    UPDATE dbo.kv_stmt_cells SET state = 2, value = v WHERE pid = pg_backend_pid() AND pos = p_pos AND letter = p_letter;
    RETURN v;
END $$;

-- The periods of a statement period text: a year or a month, cut to the books.
CREATE OR REPLACE FUNCTION kv_stmt_periods(p_period text, OUT bp char(6), OUT ep char(6), OUT y boolean)
LANGUAGE plpgsql STABLE AS $$
DECLARE
    t text := trim(coalesce(p_period, ''));
BEGIN
    IF t ~ '^[0-9]{4}$' THEN
        y := true;
        SELECT r.bp, r.ep INTO bp, ep FROM kv_ledger_range(t || '01', t || '12') r;
    ELSIF t ~ '^[0-9]{4}(0[1-9]|1[0-2])$' THEN
        y := false;
        SELECT r.bp, r.ep INTO bp, ep FROM kv_ledger_range(t, t) r;
    ELSE
        RAISE EXCEPTION '报表期间“%”不正确', left(t, 20) USING ERRCODE = 'P0001';
    END IF;
    IF NOT kv_books_started() OR bp > ep THEN
        RAISE EXCEPTION '报表期间%不在帐簿的会计期间之内', t USING ERRCODE = 'P0001';
    END IF;
END $$;

-- Writes the statement lines of the statement head from the template's lines: formula cells
-- evaluated (two decimals), other cells copied; xuhao keeps the template line's position.
CREATE OR REPLACE FUNCTION kv_stmt_fill(p_kind integer, p_template text, p_statement text, p_period text) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    k   kv_statement_kind;
    per record;
    l   text;
    r   record;
    cols text;
    vals text;
BEGIN
    SELECT * INTO k FROM dbo.kv_statement_kind WHERE kind = p_kind;
    per := kv_stmt_periods(p_period);
    DELETE FROM dbo.kv_stmt_cells WHERE pid = pg_backend_pid();
    EXECUTE format('INSERT INTO dbo.kv_stmt_cells (pid, pos, letter, text, formula, value, state)
                    SELECT pg_backend_pid(), t.pos, c.key, c.value, CASE WHEN c.value ~ ''^[[:space:]]*='' THEN trim(c.value) END,
                           CASE WHEN c.value ~ ''^[[:space:]]*-?[0-9]+([.][0-9]+)?[[:space:]]*$'' THEN trim(c.value)::numeric END, 0
                      FROM (SELECT row_number() OVER (ORDER BY itemno)::integer AS pos, to_jsonb(ln) AS j
                              FROM dbo.%I ln WHERE billid = $1) t,
                           jsonb_each_text(t.j) c
                     WHERE c.key = ANY ($2)', k.tmpllines) USING p_template, k.letters;
    FOR r IN SELECT pos, letter FROM dbo.kv_stmt_cells WHERE pid = pg_backend_pid() AND formula IS NOT NULL
              ORDER BY pos, letter LOOP
        PERFORM kv_stmt_cell(r.pos, r.letter, per.bp, per.ep, per.y);
    END LOOP;
    PERFORM kv_posting_begin();
    EXECUTE format('DELETE FROM dbo.%I WHERE billid = $1', k.stmtlines) USING p_statement;
    SELECT string_agg(format('%I', x), ', '), string_agg(format('max(CASE WHEN letter = %L THEN CASE WHEN formula IS NULL THEN text
                         ELSE to_char(value, ''FM9999999999999990.00'') END END)', x), ', ')
      INTO cols, vals FROM unnest(k.letters) x;
    EXECUTE format('INSERT INTO dbo.%I (itemno, billid, xuhao, %s)
                    SELECT kv_pad(kv_next(%L), 8), $1, pos, %s FROM dbo.kv_stmt_cells
                     WHERE pid = pg_backend_pid() GROUP BY pos ORDER BY pos',
                   k.stmtlines, cols, upper(k.stmtlines), vals) USING p_statement;
    PERFORM kv_posting_end();
    DELETE FROM dbo.kv_stmt_cells WHERE pid = pg_backend_pid();
END $$;

-- Generation: a new statement head from the template head for the period, with its lines,
-- dated (and numbered) on the business date the workstation passes; the server's day when it
-- passes none.
-- (an older set's forms without the date would make a call with two arguments ambiguous)
DROP FUNCTION IF EXISTS kv_stmt_generate(integer, text, text);
DROP FUNCTION IF EXISTS cw_lrbmb_craet_cw_lrb(text, text);
DROP FUNCTION IF EXISTS cw_zcfzbmb_craet_cw_zcfzb(text, text);
DROP FUNCTION IF EXISTS cw_xjllbmb_craet_cw_xjllb(text, text);
CREATE OR REPLACE FUNCTION kv_stmt_generate(p_kind integer, p_billid text, p_yearmonth text, p_billdate date)
RETURNS varchar LANGUAGE plpgsql AS $$
DECLARE
    day  date := coalesce(p_billdate, current_date);
    k    kv_statement_kind;
    id   text;
    code text;
    v_unit text;
    who  text;
BEGIN
    SELECT * INTO k FROM dbo.kv_statement_kind WHERE kind = p_kind;
    PERFORM kv_require_right('new', k.stmtmaster);
    -- every cell from one state of the ledger: booking, closing and the starts (the books' lock
    -- alone) wait until the statement is written, and it waits for a running one
    PERFORM kv_books_lock(true);
    -- the period and the date are checked before anything is written with them
    PERFORM kv_stmt_periods(p_yearmonth);
    IF day NOT BETWEEN kv_date_min() AND kv_date_max() THEN
        RAISE EXCEPTION '%', format('报表日期%s不在1990-01-01至2099-12-31之间', day) USING ERRCODE = 'P0001';
    END IF;
    EXECUTE format('SELECT danweiname FROM dbo.%I WHERE billid = $1', k.tmplmaster) INTO v_unit USING p_billid;
    IF NOT FOUND THEN
        RAISE EXCEPTION '报表模板不存在' USING ERRCODE = 'P0001';
    END IF;
    id := (SELECT r_keyvalue FROM getkeyvalue(k.stmtmaster));
    code := (SELECT bill_no_selfd FROM get_bill_no(k.stmtmaster, to_char(day, 'YYYY-MM-DD'), 'PL'));
    who := dbo.kv_operator_name();
    EXECUTE format('INSERT INTO dbo.%I (billid, code, billdate, yyyymm, billtype, makeman, referbillcode, danweiname, memo)
                    VALUES ($1, $2, $8, $3, 711, $4, $5, $6, $7)', k.stmtmaster)
        USING id, code, trim(p_yearmonth), who, p_billid,
              coalesce(nullif(v_unit, ''), (SELECT danweiname FROM dbo.accinfo WHERE guid = '0001')),
              k.title || ' ' || trim(p_yearmonth), day;
    PERFORM kv_stmt_fill(p_kind, p_billid, id, p_yearmonth);
    RETURN id;
END $$;

-- Recalculation: the statement's cells again from its template and period.
CREATE OR REPLACE FUNCTION kv_stmt_recalculate(p_kind integer, p_billid text) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    k   kv_statement_kind;
    h   record;
    n   integer;
BEGIN
    SELECT * INTO k FROM dbo.kv_statement_kind WHERE kind = p_kind;
    PERFORM kv_require_right('post', k.stmtmaster);
    -- every cell from one state of the ledger: booking, closing and the starts (the books' lock
    -- alone) wait until the statement is written, and it waits for a running one
    PERFORM kv_books_lock(true);
    EXECUTE format('SELECT referbillcode, yyyymm, flagpost FROM dbo.%I WHERE billid = $1 FOR UPDATE', k.stmtmaster) INTO h USING p_billid;
    IF h IS NULL THEN
        RAISE EXCEPTION '没有报表可以重算' USING ERRCODE = 'P0001';
    ELSIF h.flagpost = 1 THEN
        RAISE EXCEPTION '此报表已经启用，不能重算' USING ERRCODE = 'P0001';
    ELSIF coalesce(trim(h.referbillcode), '') = '' THEN
        -- a statement entered by hand (新增) names no template: there is nothing to compute it from
        RAISE EXCEPTION '此报表是手工新增的，不是由报表模板生成的，不能重算' USING ERRCODE = 'P0001';
    END IF;
    EXECUTE format('SELECT count(*) FROM dbo.%I WHERE billid = $1', k.tmplmaster) INTO n USING h.referbillcode;
    IF n = 0 THEN
        RAISE EXCEPTION '生成此报表的报表模板已经删除，不能重算' USING ERRCODE = 'P0001';
    END IF;
    PERFORM kv_stmt_fill(p_kind, h.referbillcode, p_billid, h.yyyymm);
END $$;

CREATE OR REPLACE FUNCTION cw_lrbmb_craet_cw_lrb(p_billid text, p_yearmonth text, p_billdate date DEFAULT NULL)
RETURNS TABLE (returnstring varchar) LANGUAGE sql AS $$ SELECT kv_stmt_generate(1, p_billid, p_yearmonth, p_billdate) $$;
CREATE OR REPLACE FUNCTION cw_zcfzbmb_craet_cw_zcfzb(p_billid text, p_yearmonth text, p_billdate date DEFAULT NULL)
RETURNS TABLE (returnstring varchar) LANGUAGE sql AS $$ SELECT kv_stmt_generate(2, p_billid, p_yearmonth, p_billdate) $$;
CREATE OR REPLACE FUNCTION cw_xjllbmb_craet_cw_xjllb(p_billid text, p_yearmonth text, p_billdate date DEFAULT NULL)
RETURNS TABLE (returnstring varchar) LANGUAGE sql AS $$ SELECT kv_stmt_generate(3, p_billid, p_yearmonth, p_billdate) $$;

CREATE OR REPLACE FUNCTION cw_lrb_jisuan(p_billid text) RETURNS TABLE (returnstring varchar, flagreturn integer)
LANGUAGE plpgsql AS $$ BEGIN PERFORM kv_stmt_recalculate(1, p_billid); returnstring := '计算完毕'; flagreturn := 1; RETURN NEXT; END $$;
CREATE OR REPLACE FUNCTION cw_zcfzb_jisuan(p_billid text) RETURNS TABLE (returnstring varchar, flagreturn integer)
LANGUAGE plpgsql AS $$ BEGIN PERFORM kv_stmt_recalculate(2, p_billid); returnstring := '计算完毕'; flagreturn := 1; RETURN NEXT; END $$;
CREATE OR REPLACE FUNCTION cw_xjllb_jisuan(p_billid text) RETURNS TABLE (returnstring varchar, flagreturn integer)
LANGUAGE plpgsql AS $$ BEGIN PERFORM kv_stmt_recalculate(3, p_billid); returnstring := '计算完毕'; flagreturn := 1; RETURN NEXT; END $$;

-- Seeds one enabled template of a kind from rows of cells (a, b, c, … in order).
CREATE OR REPLACE FUNCTION kv_seed_statement_template(p_kind integer, p_rows text[][]) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    k    kv_statement_kind;
    id   text;
    i    integer;
    cols text;
    tl   text[];
BEGIN
    SELECT * INTO k FROM dbo.kv_statement_kind WHERE kind = p_kind;
    id := (SELECT r_keyvalue FROM getkeyvalue(k.tmplmaster));
    EXECUTE format('INSERT INTO dbo.%I (billid, code, billdate, yyyymm, billtype, makeman, postman, flagpost, memo)
                    VALUES ($1, $2, current_date, to_char(current_date, ''YYYYMM''), 711, ''系统'', ''系统'', 0, $3)', k.tmplmaster)
        USING id, k.title || '模板', k.title;
    SELECT array_agg(column_name::text ORDER BY column_name) INTO tl FROM information_schema.columns
     WHERE table_schema = 'dbo' AND table_name = k.tmpllines AND column_name ~ '^[a-k]$';
    FOR i IN 1 .. array_length(p_rows, 1) LOOP
        SELECT string_agg(format('%I', tl[j]), ', ') INTO cols FROM generate_series(1, array_length(p_rows, 2)) j;
        EXECUTE format('INSERT INTO dbo.%I (itemno, billid, %s) SELECT kv_pad(kv_next(%L), 8), $1, %s', k.tmpllines, cols,
                       upper(k.tmpllines),
                       (SELECT string_agg(format('nullif($2[%s], '''')', j), ', ') FROM generate_series(1, array_length(p_rows, 2)) j))
            USING id, ARRAY(SELECT p_rows[i][j] FROM generate_series(1, array_length(p_rows, 2)) j);
    END LOOP;
    EXECUTE format('UPDATE dbo.%I SET flagpost = 1 WHERE billid = $1', k.tmplmaster) USING id;
END $$;

-- The find dialog of the statement windows offers the head's criteria.
SELECT kv_offer_find_criteria(t, ARRAY['单号', '开单日期', '单据状态', '开单人', '备注'])
  FROM unnest(ARRAY['storecw_lrbmbm', 'storecw_lrbm', 'storecw_zcfzbmbm', 'storecw_zcfzbm', 'storecw_xjllbmbm', 'storecw_xjllbm']) t;

-- The cash-flow statement's template, the same for every standard but for its cash subjects.
CREATE OR REPLACE FUNCTION kv_seed_cashflow_template(p_cash text) RETURNS void LANGUAGE sql AS $$
    SELECT kv_seed_statement_template(3, ARRAY[
    ARRAY['项目', '行次', '金额'],
    ARRAY['一、经营活动产生的现金流量：', '', ''],
    ARRAY['销售商品、提供劳务收到的现金', '1', '=XJ(0101)'],
    ARRAY['收到的税费返还', '2', '=XJ(0102)'],
    ARRAY['收到其他与经营活动有关的现金', '3', '=XJ(0103)'],
    ARRAY['经营活动现金流入小计', '4', '=C1+C2+C3'],
    ARRAY['购买商品、接受劳务支付的现金', '5', '=XJ(0104)'],
    ARRAY['支付给职工以及为职工支付的现金', '6', '=XJ(0105)'],
    ARRAY['支付的各项税费', '7', '=XJ(0106)'],
    ARRAY['支付其他与经营活动有关的现金', '8', '=XJ(0107)'],
    ARRAY['经营活动现金流出小计', '9', '=C5+C6+C7+C8'],
    ARRAY['经营活动产生的现金流量净额', '10', '=C4-C9'],
    ARRAY['二、投资活动产生的现金流量：', '', ''],
    ARRAY['收回投资收到的现金', '11', '=XJ(0201)'],
    ARRAY['取得投资收益收到的现金', '12', '=XJ(0202)'],
    ARRAY['处置固定资产、无形资产和其他长期资产收回的现金净额', '13', '=XJ(0203)'],
    ARRAY['收到其他与投资活动有关的现金', '14', '=XJ(0204)'],
    ARRAY['投资活动现金流入小计', '15', '=C11+C12+C13+C14'],
    ARRAY['购建固定资产、无形资产和其他长期资产支付的现金', '16', '=XJ(0205)'],
    ARRAY['投资支付的现金', '17', '=XJ(0206)'],
    ARRAY['支付其他与投资活动有关的现金', '18', '=XJ(0207)'],
    ARRAY['投资活动现金流出小计', '19', '=C16+C17+C18'],
    ARRAY['投资活动产生的现金流量净额', '20', '=C15-C19'],
    ARRAY['三、筹资活动产生的现金流量：', '', ''],
    ARRAY['吸收投资收到的现金', '21', '=XJ(0301)'],
    ARRAY['取得借款收到的现金', '22', '=XJ(0302)'],
    ARRAY['收到其他与筹资活动有关的现金', '23', '=XJ(0303)'],
    ARRAY['筹资活动现金流入小计', '24', '=C21+C22+C23'],
    ARRAY['偿还债务支付的现金', '25', '=XJ(0304)'],
    ARRAY['分配股利、利润或偿付利息支付的现金', '26', '=XJ(0305)'],
    ARRAY['支付其他与筹资活动有关的现金', '27', '=XJ(0306)'],
    ARRAY['筹资活动现金流出小计', '28', '=C25+C26+C27'],
    ARRAY['筹资活动产生的现金流量净额', '29', '=C24-C28'],
    ARRAY['四、现金及现金等价物净增加额', '30', '=C10+C20+C29'],
    ARRAY['加：期初现金及现金等价物余额', '31', '=QC(' || p_cash || ')'],
    ARRAY['五、期末现金及现金等价物余额', '32', '=C30+C31']])
$$;
