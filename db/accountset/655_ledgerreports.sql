-- What the journals, ledgers, summaries and the trial balance read: the period balances of
-- cw_balance and the booked voucher lines of the periods asked for. Amounts the windows turn
-- into a direction (bamount, eamount) are on the subject's own side; the trial balance splits
-- debit-minus-credit amounts into a debit and a credit column. A range of periods is cut to
-- the periods the books have (from their start to the current finance period).

-- The periods of a range that the books have, and the subjects of a range and level.
-- The periods asked for are checked (kv_arg_period); blank: from the start, through the current.
CREATE OR REPLACE FUNCTION kv_ledger_range(p_begin text, p_end text, OUT bp char(6), OUT ep char(6))
LANGUAGE sql STABLE AS $$
    SELECT greatest(kv_arg_period(p_begin, '开始期间'), coalesce(kv_books_start(), kv_finance_period()))::char(6),
           least(kv_arg_period(p_end, '结束期间'), kv_finance_period())::char(6)
$$;

-- Voucher lines with the first-level subject code, for the subject summary.
CREATE OR REPLACE VIEW view_cw_pingzheng_code4 AS
SELECT m.billid, m.billdate, m.yyyymm, m.flagpost, m.credtypeid, m.credcode, m.credno, d.itemno, d.itembm,
       left(d.itembm, (SELECT coalesce(step0, 4) FROM dbo.accinfo WHERE guid = '0001')) AS itembmcode,
       d.debit, d.credit
  FROM dbo.cw_pingzhengm m JOIN dbo.cw_pingzhengd d ON d.billid = m.billid;

-- Per subject of the range and level (level 0: all levels): opening, movement and closing of
-- the periods, and the year's totals at the end period.
CREATE OR REPLACE FUNCTION kv_subject_balances(p_begin_itembm text, p_end_itembm text, p_begin text, p_end text, p_level integer)
RETURNS TABLE (itembm varchar, fullname varchar, jhd integer, kmjc integer, opening numeric, debit numeric, credit numeric,
               closing numeric, ydebit numeric, ycredit numeric)
LANGUAGE sql STABLE AS $$
    WITH r AS (SELECT * FROM kv_ledger_range(p_begin, p_end)),
         m AS (SELECT b.itembm, sum(b.debit) AS d, sum(b.credit) AS c
                 FROM dbo.cw_balance b, r WHERE b.yyyymm BETWEEN r.bp AND r.ep GROUP BY b.itembm)
    SELECT i.itembm, i.fullname, i.jhd, i.kmjc, coalesce(o.opening, 0), coalesce(m.d, 0), coalesce(m.c, 0),
           coalesce(o.opening, 0) + coalesce(m.d, 0) - coalesce(m.c, 0), coalesce(e.ydebit, 0), coalesce(e.ycredit, 0)
      FROM dbo.iteminfo i CROSS JOIN r
      LEFT JOIN dbo.cw_balance o ON o.yyyymm = r.bp AND o.itembm = i.itembm
      LEFT JOIN dbo.cw_balance e ON e.yyyymm = r.ep AND e.itembm = i.itembm
      LEFT JOIN m ON m.itembm = i.itembm
     WHERE i.itembm BETWEEN coalesce(nullif(trim(p_begin_itembm), ''), '0') AND coalesce(nullif(trim(p_end_itembm), ''), '9999999999')
       AND (coalesce(p_level, 0) <= 0 OR i.kmjc <= p_level)
       AND r.bp <= r.ep
       AND (o.itembm IS NOT NULL OR e.itembm IS NOT NULL OR m.itembm IS NOT NULL)
     ORDER BY i.itembm
$$;

-- 科目余额汇总表.
CREATE OR REPLACE FUNCTION cw_kemuyuehzb(p_beginitembm text, p_enditembm text, p_begin_yyyymm text, p_end_yyyymm text,
                                         p_kemujibie integer)
RETURNS TABLE (itembm varchar, bamount numeric(18,2), debit numeric(18,2), credit numeric(18,2), eamount numeric(18,2),
               leijidebit numeric(18,2), leijicredit numeric(18,2))
LANGUAGE sql STABLE AS $$
    SELECT s.itembm, s.jhd * s.opening, s.debit, s.credit, s.jhd * s.closing, s.ydebit, s.ycredit
      FROM kv_subject_balances(p_beginitembm, p_enditembm, p_begin_yyyymm, p_end_yyyymm, p_kemujibie) s
$$;

-- 试算平衡表: each subject's amounts split by side, and a last row "合计" over the first-level
-- subjects, whose debit and credit columns agree when the books balance.
CREATE OR REPLACE FUNCTION cw_shisuanphb(p_begin_yyyymm text, p_end_yyyymm text, p_kemujibie integer)
RETURNS TABLE (itembm varchar, fullname varchar, bdebit numeric(18,2), bcredit numeric(18,2), debit numeric(18,2),
               credit numeric(18,2), edebit numeric(18,2), ecredit numeric(18,2), ydebit numeric(18,2), ycredit numeric(18,2))
LANGUAGE sql STABLE AS $$
    WITH s AS (SELECT * FROM kv_subject_balances(NULL, NULL, p_begin_yyyymm, p_end_yyyymm, p_kemujibie))
    SELECT * FROM (
        SELECT s.itembm, s.fullname, greatest(s.opening, 0), greatest(-s.opening, 0), s.debit, s.credit,
               greatest(s.closing, 0), greatest(-s.closing, 0), s.ydebit, s.ycredit
          FROM s
        UNION ALL
        SELECT NULL, '合计', sum(greatest(s.opening, 0)), sum(greatest(-s.opening, 0)), sum(s.debit), sum(s.credit),
               sum(greatest(s.closing, 0)), sum(greatest(-s.closing, 0)), sum(s.ydebit), sum(s.ycredit)
          FROM s WHERE s.kmjc = 1) t
     ORDER BY t.itembm NULLS LAST
$$;

-- The rows of a subject's ledger over a range of periods: the opening, each booked voucher line
-- of the subject and its sub-subjects with the running balance, and per period the period's
-- and the year's totals ("本期合计", "本年累计"). The counter subject of a line is the first
-- line of the voucher on the other side.
CREATE OR REPLACE FUNCTION kv_ledger_rows(p_itembm text, p_begin text, p_end text)
RETURNS TABLE (id bigint, billid varchar, billtype integer, billcode varchar, billdate date, billtypename varchar,
               zhaiyao varchar, eamount numeric(18,2), memo varchar, debit numeric(18,2), credit numeric(18,2),
               counter varchar, jhd integer, yyyymm char(6))
LANGUAGE sql STABLE AS $$
    WITH r AS (SELECT * FROM kv_ledger_range(p_begin, p_end)),
         s AS (SELECT i.itembm, i.jhd FROM dbo.iteminfo i WHERE i.itembm = trim(p_itembm)),
         per AS (SELECT b.* FROM dbo.cw_balance b, s, r WHERE b.itembm = s.itembm AND b.yyyymm BETWEEN r.bp AND r.ep),
         l AS (SELECT m.yyyymm, m.billid, m.billdate, m.credno, d.itemno, (t.name || m.credcode)::varchar AS code,
                      d.brief, d.debit, d.credit, d.memo,
                      (SELECT o.itembm FROM dbo.cw_pingzhengd o
                        WHERE o.billid = d.billid AND o.itemno <> d.itemno
                          AND ((d.debit <> 0 AND o.credit <> 0) OR (d.debit = 0 AND o.debit <> 0))
                        ORDER BY o.itemno LIMIT 1) AS counter
                 FROM dbo.cw_pingzhengm m JOIN dbo.cw_pingzhengd d ON d.billid = m.billid
                 JOIN dbo.credtype t ON t.credtypeid = m.credtypeid, s, r
                WHERE m.yyyymm BETWEEN r.bp AND r.ep AND m.flagpost = 1 AND d.itembm LIKE s.itembm || '%'),
         x AS (
            SELECT r.bp AS yyyymm, 0 AS k, NULL::date AS dt, 0::bigint AS no, ''::varchar AS item,
                   NULL::varchar AS billid, NULL::varchar AS code, '期初余额'::varchar AS brief,
                   NULL::numeric AS debit, NULL::numeric AS credit, coalesce((SELECT opening FROM per WHERE per.yyyymm = r.bp), 0) AS bal,
                   NULL::varchar AS memo, NULL::varchar AS counter
              FROM r WHERE r.bp <= r.ep
            UNION ALL
            SELECT l.yyyymm, 1, l.billdate, l.credno, l.itemno, l.billid, l.code, l.brief, l.debit, l.credit,
                   coalesce((SELECT opening FROM per WHERE per.yyyymm = l.yyyymm), 0)
                   + sum(l.debit - l.credit) OVER (PARTITION BY l.yyyymm ORDER BY l.billdate, l.credno, l.itemno),
                   l.memo, l.counter
              FROM l
            UNION ALL
            SELECT per.yyyymm, 2, NULL, 0, '', NULL, NULL, '本期合计', per.debit, per.credit, per.closing, NULL, NULL FROM per
            UNION ALL
            SELECT per.yyyymm, 3, NULL, 0, '', NULL, NULL, '本年累计', per.ydebit, per.ycredit, per.closing, NULL, NULL FROM per)
    SELECT row_number() OVER (ORDER BY x.yyyymm, x.k, x.dt, x.no, x.item), x.billid,
           CASE WHEN x.billid IS NOT NULL THEN 888 END, x.code,
           coalesce(x.dt, CASE WHEN x.k = 0 THEN to_date(x.yyyymm || '01', 'YYYYMMDD')
                               ELSE (to_date(x.yyyymm || '01', 'YYYYMMDD') + interval '1 month - 1 day')::date END),
           CASE WHEN x.billid IS NOT NULL THEN '记账凭证' END::varchar, x.brief, s.jhd * x.bal, x.memo, x.debit, x.credit,
           x.counter, s.jhd, x.yyyymm
      FROM x, s
     ORDER BY 1
$$;

-- 日记账 of a cash or bank subject.
CREATE OR REPLACE FUNCTION cw_rjzinoutmxb(p_itembm text, p_begin_yyyymm text, p_end_yyyymm text)
RETURNS TABLE (id bigint, billid varchar, billtype integer, billcode varchar, billdate date, billtypename varchar,
               zhaiyao varchar, eamount numeric(18,2), memo varchar, debit numeric(18,2), credit numeric(18,2),
               itembm varchar, jhd_1 integer)
LANGUAGE sql STABLE AS $$
    SELECT id, billid, billtype, billcode, billdate, billtypename, zhaiyao, eamount, memo, debit, credit, counter, jhd
      FROM kv_ledger_rows(p_itembm, p_begin_yyyymm, p_end_yyyymm)
$$;

-- 明细分类账 of one subject.
CREATE OR REPLACE FUNCTION cw_inoutmxb(p_itembm text, p_begin_date text, p_end_date text)
RETURNS TABLE (id bigint, billid varchar, billtype integer, billcode varchar, billdate date, billtypename varchar,
               zhaiyao varchar, eamount numeric(18,2), memo varchar, debit numeric(18,2), credit numeric(18,2), jhd integer)
LANGUAGE sql STABLE AS $$
    SELECT id, billid, billtype, billcode, billdate, billtypename, zhaiyao, eamount, memo, debit, credit, jhd
      FROM kv_ledger_rows(p_itembm, p_begin_date, p_end_date)
$$;

-- 总分类账: per subject of the range and level, the opening and per period the period's and
-- the year's totals with the closing balance; the subject's name comes in billcode.
CREATE OR REPLACE FUNCTION cw_zongfenleizhang(p_beginitembm text, p_enditembm text, p_begin_yyyymm text, p_end_yyyymm text,
                                              p_kemujibie integer)
RETURNS TABLE (id bigint, billid varchar, billtype integer, billcode varchar, billdate date, zhaiyao varchar,
               eamount numeric(18,2), memo varchar, debit numeric(18,2), credit numeric(18,2), newyyyymm varchar,
               itembm varchar, jhd integer)
LANGUAGE sql STABLE AS $$
    WITH r AS (SELECT * FROM kv_ledger_range(p_begin_yyyymm, p_end_yyyymm)),
         s AS (SELECT * FROM kv_subject_balances(p_beginitembm, p_enditembm, p_begin_yyyymm, p_end_yyyymm, p_kemujibie)),
         x AS (
            SELECT s.itembm, s.fullname, s.jhd, r.bp AS yyyymm, 0 AS k, '期初余额'::varchar AS brief,
                   NULL::numeric AS debit, NULL::numeric AS credit, s.opening AS bal
              FROM s, r
            UNION ALL
            SELECT s.itembm, s.fullname, s.jhd, b.yyyymm, 2, '本期合计', b.debit, b.credit, b.closing
              FROM s JOIN dbo.cw_balance b ON b.itembm = s.itembm, r WHERE b.yyyymm BETWEEN r.bp AND r.ep
            UNION ALL
            SELECT s.itembm, s.fullname, s.jhd, b.yyyymm, 3, '本年累计', b.ydebit, b.ycredit, b.closing
              FROM s JOIN dbo.cw_balance b ON b.itembm = s.itembm, r WHERE b.yyyymm BETWEEN r.bp AND r.ep)
    SELECT row_number() OVER (ORDER BY x.itembm, x.yyyymm, x.k), NULL::varchar, NULL::integer, x.fullname,
           NULL::date, x.brief, x.jhd * x.bal, NULL::varchar, x.debit, x.credit,
           (substr(x.yyyymm, 1, 4) || '.' || substr(x.yyyymm, 5, 2))::varchar, x.itembm, x.jhd
      FROM x
     ORDER BY 1
$$;
