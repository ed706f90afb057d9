-- The rights on the server: which rows of the rights catalogue (functionm, by window and
-- component) an action of the server needs. A session whose operator has any of an action's
-- rows withdrawn (security.canaccess 0) is refused the action, whichever window or prompt it
-- comes from: the server cannot tell the windows that write one table apart, so a right
-- withdrawn in one of them is withdrawn for the table. The owner functions check it at their
-- entry (kv_require_right, below); the workstations' own writes meet one generated set of
-- triggers per table (985_rights.sql). See db/README.md, "Rights on the server".
--
--   action  new, edit, delete       a workstation's INSERT, UPDATE, DELETE of the table
--           post, unpost            posting and un-posting a bill (STORE_Tally, STORE_Tally_DEL),
--                                   enabling a statement template or recalculating a statement,
--                                   stopping an order
--           materials               the material list (fee lines) of a contract or transfer bill
--           audit, unaudit          a voucher's audit mark, written or by the review list
--           book, unbook, carryforward, close, reopen    the books' period work
--           close, reopen, recalc, feerun                the stock month's runs
--           start, unstart          starting the books and undoing it
--           opening, allocate       the cash-flow opening data, a voucher's cash-flow allocation
--   target  the table written (bills: the master table), 'stock' or 'books' for the runs,
--           'cashflow' for the cash-flow opening data and allocations
--   cols    for edit only: the row counts only for updates of these columns
--   admin   only the administrator (operator 0001) may, even with the right granted
-- A row names its catalogue entry by key, so that the check is one look-up of the operator's
-- rights row per entry; an entry removed from the catalogue takes its rows along.
CREATE TABLE kv_rightmap (
    function_id varchar(10) NOT NULL REFERENCES functionm (function_id) ON DELETE CASCADE ON UPDATE CASCADE,
    action      text NOT NULL,
    target      text NOT NULL,
    cols        text[],
    admin       boolean NOT NULL DEFAULT false,
    PRIMARY KEY (target, action, function_id)
);

-- Bill and code-table windows with the table they write; the rows their toolbar buttons have
-- in the catalogue map onto it. Posting and its cancellation are the audit and un-audit of
-- the voucher window; windows without posting have no such rows.
INSERT INTO kv_rightmap (function_id, action, target)
SELECT f.function_id,
       CASE c.verb WHEN 'post' THEN w.post WHEN 'unpost' THEN w.unpost ELSE c.verb END, w.tbl
  FROM dbo.functionm f
  JOIN (VALUES
    ('FormBCCKBILL', 'storebcckm', 'post', 'unpost'),
    ('FormBCHYBILL', 'storebchym', 'post', 'unpost'),
    ('FormBCRKBILL', 'storebcrkm', 'post', 'unpost'),
    ('FormCGRKBILL', 'storecgrkm', 'post', 'unpost'),
    ('FormStoreDouble', 'storecgrkm', 'post', 'unpost'),
    ('FormCKDBBILL', 'storeckdbm', 'post', 'unpost'),
    ('FormCKPDBILL', 'storeckpdm', 'post', 'unpost'),
    ('FormCSHBILL', 'storecshm', 'post', 'unpost'),
    ('FormQGDBILL', 'storeqgdm', 'post', 'unpost'),
    ('FormQTCKBILL', 'storeqtckm', 'post', 'unpost'),
    ('FormXSCKBILL', 'storexsckm', 'post', 'unpost'),
    ('FormZCHYBILL', 'storezchym', 'post', 'unpost'),
    ('FormXSSKBILL', 'storexsskm', 'post', 'unpost'),
    ('FormCGFKBILL', 'storecgfkm', 'post', 'unpost'),
    ('FormXSFPBILL', 'storexsfpm', 'post', 'unpost'),
    ('FormCGFPBILL', 'storecgfpm', 'post', 'unpost'),
    ('FormStoreFYKZBILL', 'storefykzm', 'post', 'unpost'),
    ('FormStoreDouble2005', 'storeqtsrm', 'post', 'unpost'),
    ('FormSKDBILL', 'storeskdm', 'post', 'unpost'),
    ('FormMOVEBILL', 'storemovem', 'post', 'unpost'),
    ('FormYunFeiFKBILL', 'storeyunfeifkm', 'post', 'unpost'),
    ('FormCGDDBILL', 'storecgddm', 'post', 'unpost'),
    ('FormCGTHBILL', 'storecgthm', 'post', 'unpost'),
    ('FormJGDBILL', 'storejgdm', 'post', 'unpost'),
    ('FormQGADBILL', 'storeqgadm', 'post', 'unpost'),
    ('FormZFDBILL', 'storezfdm', 'post', 'unpost'),
    ('FormXSDDBILL', 'storexsddm', 'post', 'unpost'),
    ('FormQTRKBILL', 'storeqtrkm', 'post', 'unpost'),
    ('FormCWPingZBILL', 'cw_pingzhengm', 'audit', 'unaudit'),
    ('FormCW_LiRunBiaoMBBILL', 'storecw_lrbmbm', 'post', 'unpost'),
    ('FormCW_LiRunBiaoBILL', 'storecw_lrbm', 'post', 'unpost'),
    ('FormCW_ZiChanFZBMBBILL', 'storecw_zcfzbmbm', 'post', 'unpost'),
    ('FormCW_ZiChanFZBBILL', 'storecw_zcfzbm', 'post', 'unpost'),
    ('FormCW_XianJinLLBiaoMBBILL', 'storecw_xjllbmbm', 'post', 'unpost'),
    ('FormCW_XianJinLLBiaoBILL', 'storecw_xjllbm', 'post', 'unpost'),
    ('FormAREA', 'area', NULL, NULL),
    ('FormBANK', 'bank', NULL, NULL),
    ('FormBUMEN', 'bumen', NULL, NULL),
    ('FormCHUKUTYPE', 'chukutype', NULL, NULL),
    ('FormClient', 'client', NULL, NULL),
    ('FormEMPLOY', 'employ', NULL, NULL),
    ('FormEMPTYPE', 'emptype', NULL, NULL),
    ('FormGOODS', 'goods', NULL, NULL),
    ('FormGoodsType', 'goodstype', NULL, NULL),
    -- the goods master's types (the goods window's type dialog writes them): the type window's rights
    ('FormGoodsType', 'goodstypenew', NULL, NULL),
    ('FormGoodsTypeDJ', 'goodstypedj', NULL, NULL),
    ('FormGoodsPriceBATCH', 'cgrkgoodsprice', NULL, NULL),
    ('FormHUOJIA', 'huojia', NULL, NULL),
    ('FormINTYPE', 'intype', NULL, NULL),
    ('FormOUTTYPE', 'outtype', NULL, NULL),
    ('FormPAYTYPE', 'paytype', NULL, NULL),
    ('FormSTORE', 'store', NULL, NULL),
    ('FormUNIT', 'unit', NULL, NULL),
    ('FormUSERS', 'users', NULL, NULL),
    ('FormVENDOR', 'vendor', NULL, NULL),
    ('FormYunShuDW', 'yunshudw', NULL, NULL),
    ('FormZaFeiDJ', 'zafeidj', NULL, NULL),
    ('FormZhaiYao', 'cw_zhaiyao', NULL, NULL),
    ('FormCW_XianJINLXM', 'cw_cash', NULL, NULL)
  ) w (win, tbl, post, unpost) ON w.win = f.control_owner
  JOIN (VALUES ('ToolButtonNEW', 'new'), ('ToolButtonEDIT', 'edit'), ('ToolButtonDELETE', 'delete'),
               ('ToolButton1', 'post'), ('ActionAccount', 'post'), ('ToolButton2', 'unpost')) c (control, verb)
    ON c.control = f.control_name
 WHERE f.program_name = 'KELVORA' AND f.control_type IN ('E', 'J', 'C')
   AND (c.verb NOT IN ('post', 'unpost') OR w.post IS NOT NULL);

-- Components of their own, and the main menu's commands that are the action itself.
INSERT INTO kv_rightmap (function_id, action, target, cols, admin)
SELECT f.function_id, r.action, r.target, r.cols, r.admin
  FROM dbo.functionm f
  JOIN (VALUES
    -- the material list (fee lines) of a contract or transfer bill: its own right and the edit
    ('FormZCHYBILL', 'ToolButtonDataTo', 'materials', 'storezchym', NULL::text[], false),
    ('FormZCHYBILL', 'ToolButtonEDIT', 'materials', 'storezchym', NULL, false),
    ('FormCKDBBILL', 'ToolButtonDataTo', 'materials', 'storeckdbm', NULL, false),
    ('FormCKDBBILL', 'ToolButtonEDIT', 'materials', 'storeckdbm', NULL, false),
    -- the shelf slots: 删除一行 and 排序刷新 (the sort keys of every slot); a slot is made by
    -- saving its store or its shelf, so a workstation's own new slot needs those rights
    ('FormSTOREHUOJIA', 'ButtonDELETE', 'delete', 'storehuojia', NULL, false),
    ('FormSTOREHUOJIA', 'Button3', 'edit', 'storehuojia', NULL, false),
    ('FormSTORE', 'ToolButtonNEW', 'new', 'storehuojia', NULL, false),
    ('FormSTORE', 'ToolButtonEDIT', 'new', 'storehuojia', NULL, false),
    ('FormHUOJIA', 'ToolButtonNEW', 'new', 'storehuojia', NULL, false),
    ('FormHUOJIA', 'ToolButtonEDIT', 'new', 'storehuojia', NULL, false),
    -- an employee's photo: 导入 and 删除
    ('FormEMPLOY', 'Button1', 'edit', 'employ', '{employimage}', false),
    ('FormEMPLOY', 'Button2', 'edit', 'employ', '{employimage}', false),
    -- the goods prices: 修改 and 批量设置 of the price windows
    ('FormGoodsPrice', 'ToolButtonEDIT', 'edit', 'goods', '{dsprice,dspricetax,dminsprice,dminspricetax,mqtysprice}', false),
    ('FormGoodsPrice', 'ButtonBatch', 'edit', 'goods', '{dsprice,dspricetax,dminsprice,dminspricetax,mqtysprice}', false),
    ('FormGoodsPriceBATCH', 'ButtonBatch', 'edit', 'cgrkgoodsprice', NULL, false),
    -- posting a voucher as a bill (the template's 记帐, refused by posting itself) goes with its audit
    ('FormCWPingZBILL', 'ToolButton1', 'post', 'cw_pingzhengm', NULL, false),
    ('FormCWPingZBILL', 'ActionAccount', 'post', 'cw_pingzhengm', NULL, false),
    ('FormCWPingZBILL', 'ToolButton2', 'unpost', 'cw_pingzhengm', NULL, false),
    -- the voucher review list: 成批审核 and 单个审核
    ('FormCW_PingZhengSH', 'ToolButton4', 'audit', 'cw_pingzhengm', NULL, false),
    ('FormCW_PingZhengSH', 'ToolButton6', 'audit', 'cw_pingzhengm', NULL, false),
    -- the books: 凭证登帐, 反登帐, 反审核, 结转损益, 期末结账, 反结账
    ('FrmMain', 'N178', 'book', 'books', NULL, false),
    ('FrmMain', 'N213', 'unbook', 'books', NULL, false),
    ('FrmMain', 'N212', 'unaudit', 'cw_pingzhengm', NULL, false),
    ('FrmMain', 'N181', 'carryforward', 'books', NULL, false),
    ('FrmMain', 'N182', 'close', 'books', NULL, false),
    ('FrmMain', 'N214', 'reopen', 'books', NULL, false),
    -- the books' openings (账务初始数据: the subjects' openings and their department and project
    -- detail), starting the books (启用财务帐套) and undoing it (反启用财务帐套)
    ('FrmMain', 'N76', 'new', 'cw_initbala', NULL, false),
    ('FrmMain', 'N76', 'edit', 'cw_initbala', NULL, false),
    ('FrmMain', 'N76', 'delete', 'cw_initbala', NULL, false),
    ('FrmMain', 'N76', 'new', 'bmqc', NULL, false),
    ('FrmMain', 'N76', 'edit', 'bmqc', NULL, false),
    ('FrmMain', 'N76', 'delete', 'bmqc', NULL, false),
    ('FrmMain', 'N76', 'new', 'xmqc', NULL, false),
    ('FrmMain', 'N76', 'edit', 'xmqc', NULL, false),
    ('FrmMain', 'N76', 'delete', 'xmqc', NULL, false),
    ('FrmMain', 'N79', 'start', 'books', NULL, false),
    ('FrmMain', 'N82', 'unstart', 'books', NULL, false),
    -- the cash flow: 现金流量初始数据 and 现金流量金额分配
    ('FrmMain', 'N201', 'opening', 'cashflow', NULL, false),
    ('FrmMain', 'N202', 'allocate', 'cashflow', NULL, false),
    -- the stock month: 月末结帐 and 取消结帐 are the administrator's; the cost recalculation
    -- belongs to the month-end work (月末处理); 执行冷藏计费
    ('FrmMain', 'N88', 'close', 'stock', NULL, true),
    ('FrmMain', 'N89', 'reopen', 'stock', NULL, true),
    ('FrmMain', 'N135', 'recalc', 'stock', NULL, false),
    ('FrmMain', 'N22', 'feerun', 'stock', NULL, false)
  ) r (owner, control, action, target, cols, admin) ON r.owner = f.control_owner AND r.control = f.control_name
 WHERE f.program_name = 'KELVORA';
ANALYZE kv_rightmap;

-- The tables a workstation writes whose writes need no right of the map, and why. Every other
-- table a workstation may insert into, update or delete from (delete_rows) has map rows for
-- each of those writes, directly or through the head of its lines (server/tst_writepaths walks
-- the catalogue against both); a table no window writes is protected (990_roles.sql).
CREATE OR REPLACE FUNCTION kv_writes_without_right() RETURNS TABLE (tbl text, why text) LANGUAGE sql IMMUTABLE AS $$
    VALUES
        -- the administrator's session alone changes them (kv_rights_guard, kv_settings_admin_guard)
        ('accinfo', 'settings'), ('accoptions', 'settings'), ('functionm', 'catalogue'), ('security', 'rights'),
        -- the chart of accounts: its dialog has no catalogue row, its own rules keep it (600_subjects.sql)
        ('iteminfo', 'chart'),
        -- each window's column layout
        ('setcol', 'columns'), ('setcoldbtree', 'columns'),
        -- scratch rows: the pickers' row (never stored) and the cash-flow dialog's own session's
        -- amounts, which the allocation applies under its right
        ('system', 'scratch'), ('cw_cashitemtmp', 'scratch')
$$;

-- Why the session may not do the action on the target, NULL when it may: nobody logged in, or
-- one of the action's catalogue rows withdrawn from the operator, or an administrator's action
-- and the operator is not 0001, or a transaction not at READ COMMITTED. cols: the column group
-- of an update (see kv_rightmap.cols). The operator's row is held FOR KEY SHARE until the transaction ends, and read before the
-- rights in a statement of its own: a change of his rights locks it FOR UPDATE
-- (kv_rights_lock, 020_users.sql), so it waits for every open transaction that has used them,
-- and a check begun while it is open waits and then reads the rights as it committed them. An
-- operator who is gone (deleted while his session stayed) has no rights.
CREATE OR REPLACE FUNCTION kv_right_refusal(p_action text, p_target text, p_cols text[] DEFAULT NULL)
RETURNS text LANGUAGE plpgsql AS $$
DECLARE
    u text;
BEGIN
    IF dbo.kv_owner_session() THEN
        RETURN NULL;
    END IF;
    u := dbo.kv_session_user();
    IF u IS NULL THEN
        RETURN '尚未登录，不能修改数据，请先登录';
    END IF;
    -- (an action checked in a transaction with one snapshot would be decided on an old world;
    -- its writes meet the same refusal in the login guard, 980_guards.sql)
    IF pg_catalog.current_setting('transaction_isolation') <> 'read committed' THEN
        RETURN '只能在读已提交（read committed）的事务中修改数据';
    END IF;
    PERFORM 1 FROM dbo.users WHERE userid = u FOR KEY SHARE;
    IF NOT FOUND THEN
        RETURN '您无此操作权限，请对本用户进行授权';
    END IF;
    IF EXISTS (SELECT 1 FROM dbo.kv_rightmap r
                 LEFT JOIN dbo.security s ON s.userid = u AND s.function_id = r.function_id
                WHERE r.target = p_target AND r.action = p_action AND r.cols IS NOT DISTINCT FROM p_cols
                  AND (s.canaccess = 0 OR (r.admin AND u <> '0001'))) THEN
        RETURN '您无此操作权限，请对本用户进行授权';
    END IF;
    RETURN NULL;
END $$;

-- The entry check of an owner function. Posting passes KV001, so that a withdrawn right is its
-- answer (flagreturn 0 and the text) like every other reason not to post; a session nobody
-- logged in on is an error wherever it calls.
CREATE OR REPLACE FUNCTION kv_require_right(p_action text, p_target text, p_errcode text DEFAULT '42501')
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    why text := dbo.kv_right_refusal(p_action, p_target);
BEGIN
    IF why IS NOT NULL THEN
        RAISE EXCEPTION '%', why USING ERRCODE = CASE WHEN dbo.kv_session_user() IS NULL THEN '42501' ELSE p_errcode END;
    END IF;
END $$;
