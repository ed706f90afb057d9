-- A voucher's date lies in its period (yyyymm): the ledgers file a voucher under its period,
-- the windows that filter by date (voucher summary, cash-flow allocation) by its date, and the
-- two must agree. Checked when a voucher is written with a new date or period, whoever writes
-- it; vouchers stored before keep what they have until one of the two changes.

-- The first and the last day of a period 'YYYYMM' (NULL when the text is no period).
CREATE OR REPLACE FUNCTION kv_period_days(p_yyyymm text, OUT first_day date, OUT last_day date)
LANGUAGE plpgsql STABLE AS $$
BEGIN
    IF p_yyyymm ~ '^[0-9]{4}(0[1-9]|1[0-2])$' THEN
        first_day := to_date(p_yyyymm || '01', 'YYYYMMDD');
        last_day := (first_day + interval '1 month - 1 day')::date;
    END IF;
END $$;

CREATE OR REPLACE FUNCTION kv_voucher_guard_date() RETURNS trigger LANGUAGE plpgsql
SET search_path = dbo, pg_catalog, pg_temp AS $$
DECLARE
    d record;
BEGIN
    IF TG_OP = 'UPDATE' AND new.billdate IS NOT DISTINCT FROM old.billdate AND new.yyyymm IS NOT DISTINCT FROM old.yyyymm THEN
        RETURN new;
    END IF;
    d := dbo.kv_period_days(trim(new.yyyymm));
    IF d.first_day IS NULL THEN
        RAISE EXCEPTION '凭证的会计期间“%”无效', new.yyyymm USING ERRCODE = 'P0001';
    END IF;
    IF new.billdate IS NULL OR new.billdate NOT BETWEEN d.first_day AND d.last_day THEN
        RAISE EXCEPTION '凭证日期%不在会计期间%内，请输入%至%之间的日期',
              coalesce(to_char(new.billdate, 'YYYY-MM-DD'), '（空）'), trim(new.yyyymm),
              to_char(d.first_day, 'YYYY-MM-DD'), to_char(d.last_day, 'YYYY-MM-DD')
              USING ERRCODE = 'P0001';
    END IF;
    RETURN new;
END $$;
CREATE TRIGGER kv_check_voucher_date BEFORE INSERT OR UPDATE ON cw_pingzhengm
    FOR EACH ROW EXECUTE FUNCTION kv_voucher_guard_date();
