-- Bookings of receipts, payments, invoice registers and the cash and bank bills.

-- The source bill a settlement or invoice line refers to: the table and the column it changes.
CREATE OR REPLACE FUNCTION kv_source(p_side integer, p_rebilltype integer, p_col text, OUT tab text, OUT col text)
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN p_rebilltype = 106 THEN 'storezfdm'
                WHEN p_side = 1 THEN 'storexsckm' ELSE 'storecgrkm' END,
           CASE WHEN p_rebilltype = 106 AND p_side = 0 THEN 'cg' || p_col ELSE p_col END
$$;

-- Applies the lines of a receipt, payment or invoice register to their source bills (or to the
-- party's opening balance). A line may not take more than its source still has open.
-- p_side 1 clients, 0 vendors; p_col 'discamt' (settled) or 'fapiaoamt' (invoiced).
CREATE OR REPLACE FUNCTION kv_apply_lines(m jsonb, k billkind, p_side integer, p_col text) RETURNS numeric
LANGUAGE plpgsql AS $$
DECLARE
    l       kv_billd_settle;
    src     record;
    party   text := m->>'vendor_client_id';
    ptab    text := CASE WHEN p_side = 1 THEN 'client' ELSE 'vendor' END;
    pkey    text := CASE WHEN p_side = 1 THEN 'clientid' ELSE 'vendorid' END;
    total   numeric := 0;
    whole   numeric;
    done    numeric;
    n       integer;
BEGIN
    -- source bills (and the party's opening balance) are locked in one order, whatever the line order
    FOR l IN EXECUTE format('SELECT * FROM dbo.%I WHERE billid = $1 ORDER BY rebilltype, rebillid, itemno', k.linestable)
             USING m->>'billid' LOOP
        CONTINUE WHEN coalesce(l.amt, 0) = 0;
        total := total + l.amt;
        IF l.rebilltype IN (-2, -3) THEN
            IF p_col <> 'discamt' THEN
                PERFORM kv_refuse('期初余额不能开票');
            END IF;
            EXECUTE format('SELECT 1 FROM dbo.%I WHERE %I = $1 FOR UPDATE', ptab, pkey) USING party;
            PERFORM kv_delta(m, k, ptab, pkey, party, 'suramt', l.amt);
            EXECUTE format('SELECT beginamount, suramt FROM dbo.%I WHERE %I = $1', ptab, pkey) INTO whole, done USING party;
        ELSE
            SELECT * INTO src FROM kv_source(p_side, l.rebilltype, p_col);
            EXECUTE format('SELECT 1 FROM dbo.%I WHERE billid = $1 AND flagpost = 1 FOR UPDATE', src.tab) USING l.rebillid;
            GET DIAGNOSTICS n = ROW_COUNT;
            IF n = 0 THEN
                PERFORM kv_refuse('单据' || coalesce(l.rebillcode, l.rebillid, '') || '不存在或没有记帐');
            END IF;
            PERFORM kv_delta(m, k, src.tab, 'billid', l.rebillid, src.col, l.amt);
            EXECUTE format('SELECT %I, %I FROM dbo.%I WHERE billid = $1 AND flagpost = 1',
                           CASE WHEN src.tab <> 'storezfdm' THEN 'sumamt' WHEN p_side = 1 THEN 'vendorhksum' ELSE 'cgsumamt' END,
                           src.col, src.tab)
               INTO whole, done USING l.rebillid;
        END IF;
        whole := coalesce(whole, 0);
        done := coalesce(done, 0);
        IF done > greatest(whole, 0) OR done < least(whole, 0) THEN
            PERFORM kv_refuse('单据' || coalesce(l.rebillcode, '') || '的本次金额超过了未结金额');
        END IF;
    END LOOP;
    RETURN total;
END $$;

-- Sales receipt (side 1): the client pays (kind 4) or pays in advance (5) into an account, or
-- an advance is set against open bills (6). Lines settle the source bills; a waived amount
-- (MIANAMT) settles without money. Purchase payment (side 0) is its mirror with kinds 1
-- (payment), 2 (advance) and 3 (advance set against open bills).
CREATE OR REPLACE FUNCTION kv_settle(m jsonb, k billkind, p_side integer) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    party   text := kv_require(m->>'vendor_client_id', CASE WHEN p_side = 1 THEN '请先选择客户，再记帐' ELSE '请先选择供应商，再记帐' END);
    kind    integer := coalesce((m->>'sfktype')::integer, CASE WHEN p_side = 1 THEN 4 ELSE 1 END);
    advance integer := CASE WHEN p_side = 1 THEN 5 ELSE 2 END;
    offset_ integer := CASE WHEN p_side = 1 THEN 6 ELSE 3 END;
    amt     numeric := coalesce((m->>'amt')::numeric, 0);
    settled numeric;
BEGIN
    PERFORM kv_apply_lines(m, k, p_side, 'discamt');
    IF kind = offset_ THEN
        RETURN;
    END IF;
    settled := amt + CASE WHEN kind = advance THEN 0 ELSE coalesce((m->>'mianamt')::numeric, 0) END;
    IF p_side = 1 THEN
        IF amt <> 0 THEN
            PERFORM kv_bank_flow(m, k, kv_require(m->>'bankid', '请选择收款去向的帐户，再记帐'), amt, 0);
        END IF;
        PERFORM kv_client_flow(m, k, party, 1, 0, settled);
    ELSE
        IF amt <> 0 THEN
            PERFORM kv_bank_flow(m, k, kv_require(m->>'bankid', '请选择付款来源的帐户，再记帐'), 0, amt);
        END IF;
        PERFORM kv_vendor_flow(m, k, party, coalesce((m->>'vendorflag')::integer, 1), 0, settled);
    END IF;
END $$;

CREATE OR REPLACE FUNCTION kv_post_receipt(m jsonb, k billkind) RETURNS void LANGUAGE sql AS $$
    SELECT kv_settle(m, k, 1)
$$;
CREATE OR REPLACE FUNCTION kv_post_payment(m jsonb, k billkind) RETURNS void LANGUAGE sql AS $$
    SELECT kv_settle(m, k, 0)
$$;

-- Invoice registers: the invoiced amounts of the source bills grow by the lines.
CREATE OR REPLACE FUNCTION kv_post_salesinvoice(m jsonb, k billkind) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    PERFORM kv_require(m->>'vendor_client_id', '请先选择客户，再记帐');
    PERFORM kv_apply_lines(m, k, 1, 'fapiaoamt');
END $$;

CREATE OR REPLACE FUNCTION kv_post_purchaseinvoice(m jsonb, k billkind) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    PERFORM kv_require(m->>'vendor_client_id', '请先选择供应商，再记帐');
    PERFORM kv_apply_lines(m, k, 0, 'fapiaoamt');
END $$;

-- Expense and other income: the sum of the money lines leaves or enters the account held in
-- VENDORID.
CREATE OR REPLACE FUNCTION kv_money_lines(m jsonb, k billkind) RETURNS numeric LANGUAGE plpgsql STABLE AS $$
DECLARE
    v numeric;
BEGIN
    EXECUTE format('SELECT coalesce(sum(quantity), 0) FROM dbo.%I WHERE billid = $1 AND coalesce(trim(storeid), '''') <> ''''',
                   k.linestable) INTO v USING m->>'billid';
    RETURN v;
END $$;

CREATE OR REPLACE FUNCTION kv_post_expense(m jsonb, k billkind) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    PERFORM kv_bank_flow(m, k, kv_require(m->>'vendorid', '请选择付款来源的帐户，再记帐'), 0, kv_money_lines(m, k));
END $$;

CREATE OR REPLACE FUNCTION kv_post_income(m jsonb, k billkind) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    PERFORM kv_bank_flow(m, k, kv_require(m->>'vendorid', '请选择收款去向的帐户，再记帐'), kv_money_lines(m, k), 0);
END $$;

-- Receipt bill: the client pays SUMAMT into the account BANKID.
CREATE OR REPLACE FUNCTION kv_post_cashreceipt(m jsonb, k billkind) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    amt numeric := coalesce((m->>'sumamt')::numeric, 0);
BEGIN
    PERFORM kv_client_flow(m, k, kv_require(m->>'clientid', '请先选择客户，再记帐'), 1, 0, amt);
    PERFORM kv_bank_flow(m, k, kv_require(m->>'bankid', '请选择收款帐户，再记帐'), amt, 0);
END $$;

-- Bank deposit or withdrawal: DISCAMT moves from the account in VENDORID to the one in BUMENID.
CREATE OR REPLACE FUNCTION kv_post_banktransfer(m jsonb, k billkind) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    src text := kv_require(m->>'vendorid', '请选择转出帐户，再记帐');
    dst text := kv_require(m->>'bumenid', '请选择转入帐户，再记帐');
    amt numeric := coalesce((m->>'discamt')::numeric, 0);
BEGIN
    IF src = dst THEN
        PERFORM kv_refuse('转出帐户与转入帐户不能相同');
    END IF;
    PERFORM kv_bank_flow(m, k, src, 0, amt);
    PERFORM kv_bank_flow(m, k, dst, amt, 0);
END $$;

-- Freight payment: the carrier (VENDORID) is paid DISCAMT from the account BANKID; the
-- levelling amount SUMAMT settles its payable without money.
CREATE OR REPLACE FUNCTION kv_post_freightpay(m jsonb, k billkind) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    carrier text := kv_require(m->>'vendorid', '请先选择运输单位，再记帐');
    amt     numeric := coalesce((m->>'discamt')::numeric, 0);
BEGIN
    IF amt <> 0 THEN
        PERFORM kv_bank_flow(m, k, kv_require(m->>'bankid', '请选择付款来源的帐户，再记帐'), 0, amt);
    END IF;
    PERFORM kv_carrier_flow(m, k, carrier, 0, amt + coalesce((m->>'sumamt')::numeric, 0));
END $$;
