-- Keys and bill numbers. Counters are rows locked by an upsert, so two workstations
-- drawing at once serialise on the row and never get the same value. A number wider
-- than its nominal width is kept whole, never cut.

CREATE TABLE keyvalue (
    tablename varchar(60) PRIMARY KEY,
    lastvalue bigint NOT NULL
);

CREATE TABLE billno_counter (
    tablename varchar(60) NOT NULL,
    stem      varchar(40) NOT NULL,
    lastno    bigint NOT NULL,
    PRIMARY KEY (tablename, stem)
);

-- Left-pads with zeros to at least the width; never truncates.
CREATE OR REPLACE FUNCTION kv_pad(n bigint, width integer) RETURNS text
    LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN length(n::text) >= width THEN n::text ELSE lpad(n::text, width, '0') END
$$;

-- (PL/pgSQL keeps the upsert's plan; a workstation draws a key for every bill line.)
CREATE OR REPLACE FUNCTION kv_next(p_name text) RETURNS bigint LANGUAGE plpgsql AS $$
DECLARE
    v bigint;
BEGIN
    INSERT INTO keyvalue AS k (tablename, lastvalue) VALUES (p_name, 1)
    ON CONFLICT (tablename) DO UPDATE SET lastvalue = k.lastvalue + 1
    RETURNING k.lastvalue INTO v;
    RETURN v;
END $$;

-- Eight-character key of a table's next row. (PL/pgSQL: as an entry point with its own
-- search_path a SQL function would be parsed and planned at every draw.)
CREATE OR REPLACE FUNCTION getkeyvalue(p_tablename text)
RETURNS TABLE (r_keyvalue varchar) LANGUAGE plpgsql AS $$
BEGIN
    r_keyvalue := kv_pad(kv_next(upper(trim(coalesce(p_tablename, '')))), 8);
    RETURN NEXT;
END $$;

-- Two-character code of the small code tables.
CREATE OR REPLACE FUNCTION getkeyvalue00(p_tablename text)
RETURNS TABLE (r_keyvalue varchar) LANGUAGE plpgsql AS $$
BEGIN
    r_keyvalue := kv_pad(kv_next('00:' || upper(trim(coalesce(p_tablename, '')))), 2);
    RETURN NEXT;
END $$;

-- Goods: the code is the goods type's code followed by a four-digit serial within the
-- type; the key is the table's next eight-character key. An empty type gives two empty
-- texts, and the client then falls back to the plain key.
CREATE OR REPLACE FUNCTION getkeycodekeyvalue(p_tablename text, p_lcode text)
RETURNS TABLE (r_keycode varchar, r_keyvalue varchar) LANGUAGE plpgsql AS $$
DECLARE
    t text := upper(trim(coalesce(p_tablename, '')));
    l text := trim(coalesce(p_lcode, ''));
BEGIN
    IF l = '' THEN
        r_keycode := '';
        r_keyvalue := '';
    ELSE
        r_keycode := l || kv_pad(kv_next('CODE:' || t || ':' || l), 4);
        r_keyvalue := kv_pad(kv_next(t), 8);
    END IF;
    RETURN NEXT;
END $$;

-- Next bill number of a bill table: prefix-YYYY-MM-NNNN when the option BILLNOFLAG is
-- "1", otherwise prefix-YYYY-MM-DD-NNNN. The serial continues after the largest number
-- already in the table, and skips a number somebody stored by hand.
CREATE OR REPLACE FUNCTION get_bill_no(p_table text, p_sysdate text, p_inoutflag text)
RETURNS TABLE (bill_no_selfd varchar) LANGUAGE plpgsql AS $$
DECLARE
    t      text := kv_check_table(p_table);
    d      date := to_date(trim(p_sysdate), 'YYYY-MM-DD');
    flag   text;
    v_stem text;
    n      bigint;
    nr     text;
    taken  boolean;
    hascode boolean;
BEGIN
    SELECT optionvalue INTO flag FROM accoptions WHERE optionname = 'BILLNOFLAG';
    v_stem := trim(coalesce(p_inoutflag, '')) || '-' ||
            CASE WHEN flag = '1' THEN to_char(d, 'YYYY-MM') ELSE to_char(d, 'YYYY-MM-DD') END || '-';
    hascode := EXISTS (SELECT 1 FROM pg_catalog.pg_attribute
                        WHERE attrelid = ('dbo.' || t)::regclass AND attname = 'code' AND NOT attisdropped);

    LOOP
        UPDATE billno_counter SET lastno = lastno + 1
         WHERE tablename = t AND billno_counter.stem = v_stem
        RETURNING lastno INTO n;
        IF NOT FOUND THEN
            n := 0;
            IF hascode THEN
                EXECUTE format('SELECT coalesce(max(substr(code, $2)::numeric), 0) FROM %I
                                 WHERE left(code, $3) = $1 AND substr(code, $2) ~ ''^[0-9]{1,18}$''', t)
                   INTO n USING v_stem, length(v_stem) + 1, length(v_stem);
            END IF;
            INSERT INTO billno_counter (tablename, stem, lastno) VALUES (t, v_stem, n)
            ON CONFLICT DO NOTHING;
            CONTINUE;   -- take the row (ours or a concurrent one) through the update
        END IF;
        nr := v_stem || kv_pad(n, 4);
        IF hascode THEN
            EXECUTE format('SELECT EXISTS (SELECT 1 FROM %I WHERE code = $1)', t) INTO taken USING nr;
        ELSE
            taken := false;
        END IF;
        EXIT WHEN NOT taken;
    END LOOP;
    bill_no_selfd := nr;
    RETURN NEXT;
END $$;

-- 1 when the number is already used in the table.
CREATE OR REPLACE FUNCTION check_bill_no(p_table text, p_billcode text)
RETURNS TABLE (flagcun integer) LANGUAGE plpgsql STABLE AS $$
DECLARE
    t text := kv_check_table(p_table);
    found_ boolean;
BEGIN
    EXECUTE format('SELECT EXISTS (SELECT 1 FROM %I WHERE code = $1)', t) INTO found_ USING p_billcode;
    flagcun := CASE WHEN found_ THEN 1 ELSE 0 END;
    RETURN NEXT;
END $$;
