-- The rights catalogue (functionm): one row per main-menu item (kind H) and one per guarded
-- component of each function window, under the menu item that opens the window. Operators get
-- an allowed rights row for every entry, existing operators too, so a right can be withdrawn
-- in the rights editor. Keys come from the FunctionM key counter, like the rows the
-- function-codes window adds. Adding a window: one kv_catalogue_window line below (see
-- db/README.md); the rights catalogue test names any row that is missing.

-- One catalogue entry, unless the window already has it; NULL parent for a top entry.
CREATE OR REPLACE FUNCTION kv_catalogue(p_owner text, p_name text, p_type text, p_desc text,
                                        p_parent_owner text, p_parent_name text)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    id text;
BEGIN
    IF EXISTS (SELECT 1 FROM dbo.functionm WHERE program_name = 'KELVORA' AND control_owner = p_owner
                                         AND control_name = p_name) THEN
        RETURN;
    END IF;
    id := (SELECT r_keyvalue FROM getkeyvalue('FunctionM'));
    INSERT INTO dbo.functionm (function_id, parent_function_id, program_name, function_desc, control_owner,
                           control_name, control_desc, control_type)
    SELECT id, (SELECT function_id FROM dbo.functionm WHERE program_name = 'KELVORA' AND control_owner = p_parent_owner
                                                    AND control_name = p_parent_name ORDER BY function_id LIMIT 1),
           'KELVORA', p_desc, p_owner, p_name, p_desc, p_type;
    INSERT INTO dbo.security (userid, function_id, canaccess, control_type)
    SELECT u.userid, id, 1, p_type FROM dbo.users u ON CONFLICT DO NOTHING;
END $$;

-- The guarded components of a window by its kind of template:
--   bill        goods-line, money-line and statement bills and the voucher: new, edit, delete (E),
--               post (J, its button and its shortcut's action), cancel posting (C), print (P),
--               print layout (X, the menu item 设置打印格式), the template's export button (D)
--   bill3       bills with fee lines: as bill, without the shortcut's action and the export
--   money       the bills on the single-table and money-line roots: new, edit, delete (E), post
--               (J), cancel posting (C), and their own print (P), export (D), print layout (X)
--   codes       new, edit, delete (E), print (P), print layout (X), export (D)
--   report      the report toolbar: print (P), print layout (X), export (D)
--   reportcols  the same with the column settings (X)
--   plain       the window only (its menu item); its components, if any, in the list below
CREATE OR REPLACE FUNCTION kv_catalogue_window(p_window text, p_menu_item text, p_kind text)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    c record;
BEGIN
    FOR c IN
        SELECT * FROM (VALUES
            ('ToolButtonNEW', 'E', '新增', 'bill,bill3,money,codes'), ('ToolButtonEDIT', 'E', '修改', 'bill,bill3,money,codes'),
            ('ToolButtonDELETE', 'E', '删除', 'bill,bill3,money,codes'), ('ToolButton1', 'J', '记帐', 'bill,bill3,money'),
            ('ActionAccount', 'J', '记帐', 'bill,money'), ('ToolButton2', 'C', '取消记帐', 'bill,bill3,money'),
            ('ToolButtonPRINT', 'P', '打印', 'bill,bill3,codes'), ('N1', 'X', '打印格式', 'bill,bill3'),
            ('ToolButtonPrintStyle', 'X', '打印格式', 'codes'), ('ToolButtonDataTo', 'D', '导出数据', 'bill,codes'),
            ('ToolButton28', 'P', '打印', 'money'), ('ToolButton29', 'D', '导出数据', 'money'),
            ('ToolButton30', 'X', '打印格式', 'money'),
            ('ToolButton8', 'P', '打印', 'report,reportcols'), ('ToolButton2', 'X', '打印格式', 'report,reportcols'),
            ('ToolButton3', 'D', '导出数据', 'report,reportcols'), ('TBsetbillcol', 'X', '设置列', 'reportcols')
        ) v (name, kind, descr, templates)
        WHERE p_kind = ANY (string_to_array(v.templates, ','))
    LOOP
        PERFORM kv_catalogue(p_window, c.name, c.kind, c.descr, 'FrmMain', p_menu_item);
    END LOOP;
END $$;

-- The main menu.
DO $$ BEGIN
PERFORM kv_catalogue('FrmMain', m.item, 'H', m.caption, CASE WHEN m.parent IS NULL THEN NULL ELSE 'FrmMain' END, m.parent)
  FROM (VALUES
    ('N49', NULL, '【 系 统 管 理 】'),
    ('N7', 'N49', '操作员资料'),
    ('N97', 'N49', '操作员授权'),
    ('N8', 'N49', '操作员密码设置'),
    ('N94', 'N49', '帐套选项'),
    ('N90', 'N49', '帐套管理'),
    ('N37', 'N90', '数据备份'),
    ('N70', 'N90', '数据恢复'),
    ('N92', 'N90', '升级补丁'),
    ('N19', 'N90', '系统数据重建'),
    ('N12', 'N49', '基础资料导入'),
    ('N95', 'N49', '权限功能编码'),
    ('N60', 'N49', '列设置参数导入'),
    ('N1', NULL, '【 基 础 资 料 】'),
    ('N50', 'N1', '供应商资料'),
    ('N32', 'N1', '客户资料(货主)'),
    ('N220', 'N1', '货品类别与定价'),
    ('N23', 'N1', '货品档案资料'),
    ('N24', 'N1', '计量单位'),
    ('N10', 'N1', '仓库资料'),
    ('N85', 'N1', '货架资料(或库位资料)'),
    ('N78', 'N1', '仓库与货架号(或库位)对应关系'),
    ('N30', 'N1', '杂费资料与定价'),
    ('N33', 'N1', '部门员工'),
    ('N35', 'N33', '部门资料'),
    ('N39', 'N33', '员工类型'),
    ('N34', 'N33', '员工资料'),
    ('N142', 'N1', '收入类别资料'),
    ('N143', 'N1', '支出类别资料'),
    ('N140', 'N1', '现金银行资料'),
    ('N141', 'N1', '收付款方式'),
    ('N130', NULL, '【 初始化录入 】'),
    ('N139', 'N130', '期初应收款录入'),
    ('N75', 'N130', '期初应付款录入'),
    ('N158', 'N130', '期初现金银行录入'),
    ('N93', 'N130', '启用冷库业务帐套'),
    ('N76', 'N130', '账务初始数据'),
    ('N79', 'N130', '启用财务帐套'),
    ('N82', 'N130', '反启用财务帐套'),
    ('N14', 'fahuochuli', '销售管理'),
    ('N27', 'N14', '销售出库'),
    ('N169', 'N14', '销售退货'),
    ('N124', 'N14', '销售发票登记'),
    ('N43', 'fahuochuli', '租仓合约(零仓)'),
    ('N170', 'fahuochuli', '入库单(零仓)'),
    ('N55', 'fahuochuli', '出库单(零仓)'),
    ('N115', 'fahuochuli', '冷藏计费执行状况'),
    ('N22', 'fahuochuli', '执行冷藏计费'),
    ('N16', 'fahuochuli', '包仓合约'),
    ('N36', 'fahuochuli', '包仓入库单'),
    ('N40', 'fahuochuli', '包仓出库单'),
    ('N81', 'fahuochuli', '收款单'),
    ('N52', 'fahuochuli', '采购入库单'),
    ('N53', 'fahuochuli', '采购付款单'),
    ('N65', 'fahuochuli', '销售出库单'),
    ('N66', 'fahuochuli', '销售收款单'),
    ('N61', 'fahuochuli', '转仓单(移库)'),
    ('N41', 'fahuochuli', '仓库盘点单'),
    ('N21', 'fahuochuli', '现金银行'),
    ('N146', 'N21', '其他收入单'),
    ('N147', 'N21', '费用开支单'),
    ('N145', 'N21', '银行存取款单'),
    ('N135', 'fahuochuli', '月末处理'),
    ('N88', 'N135', '月末结帐'),
    ('N89', 'N135', '取消结帐'),
    ('N112', NULL, '【财 务 管 理】'),
    ('N175', 'N112', '凭证录入'),
    ('N176', 'N112', '凭证查找'),
    ('N177', 'N112', '凭证审核'),
    ('N178', 'N112', '凭证登帐'),
    ('N181', 'N112', '结转损益'),
    ('N182', 'N112', '期末结账'),
    ('N184', 'N112', '日记账'),
    ('N185', 'N112', '明细分类账'),
    ('N186', 'N112', '多栏账'),
    ('N187', 'N112', '总分类账'),
    ('N188', 'N112', '科目汇总表'),
    ('N190', 'N112', '科目余额汇总表'),
    ('N191', 'N112', '试算平衡表'),
    ('N193', 'N112', '利润表模版'),
    ('N194', 'N112', '利润表'),
    ('N196', 'N112', '资产负债表模版'),
    ('N197', 'N112', '资产负债表'),
    ('N199', 'N112', '现金流量表'),
    ('N200', 'N199', '现金流量代码设置'),
    ('N201', 'N199', '现金流量初始数据'),
    ('N202', 'N199', '现金流量金额分配'),
    ('N204', 'N199', '现金流量表模版'),
    ('N205', 'N199', '现金流量表'),
    ('N211', 'N112', '辅助工具'),
    ('N212', 'N211', '反审核'),
    ('N213', 'N211', '反登帐'),
    ('N214', 'N211', '反结账'),
    ('N45', 'tuihuochuli', '应收帐款汇总表'),
    ('N44', 'tuihuochuli', '应收帐款明细表'),
    ('N67', 'tuihuochuli', '销售未收款单报表'),
    ('N162', 'tuihuochuli', '当前库存余额(货架号)'),
    ('N47', 'tuihuochuli', '当前空闲货架'),
    ('N129', 'tuihuochuli', '出入库明细表'),
    ('N148', 'tuihuochuli', '现金银行报表'),
    ('N150', 'N148', '现金银行汇总表'),
    ('N149', 'N148', '现金银行明细表'),
    ('N152', 'N148', '其他收入汇总表'),
    ('N153', 'N148', '其他收入明细表'),
    ('N155', 'N148', '费用开支汇总表'),
    ('N156', 'N148', '费用开支明细表'),
    ('N100', 'tuihuochuli', '库 存 报 表'),
    ('N83', 'N100', '库存汇总表'),
    ('N84', 'N100', '库存明细表'),
    ('N4', 'N100', '当前库存余额'),
    ('N3', 'N100', '库存报警查询'),
    ('N57', 'tuihuochuli', '应付账款汇总表'),
    ('N58', 'tuihuochuli', '应付账款明细账'),
    ('N62', 'tuihuochuli', '采购未付款单据报表'),
    ('N73', 'tuihuochuli', '采购汇总表'),
    ('N71', 'tuihuochuli', '采购明细表'),
    ('N74', 'tuihuochuli', '销售汇总表'),
    ('N69', 'tuihuochuli', '销售明细表'),
    ('N59', NULL, '【 帮 助 】'),
    ('N64', 'N59', '帮    助'),
    ('N38', 'N59', '岚舟软件网站'),
    ('N48', 'N59', '关于...'),
    ('N29', NULL, '【退出系统】'),
    ('N110', NULL, '显示导航图')
    ,('fahuochuli', NULL, '【填制业务单据】'),
    ('tuihuochuli', NULL, '【统计报表查询】')
  ) m (item, parent, caption);
END $$;

-- The price reference dialog of the goods-line bills (库存与价格): the last ten purchase and
-- sales lines and the price statistics of either side, each a right of its own.
DO $$ BEGIN
PERFORM kv_catalogue('DLGFormGOODSPRICE', c.name, 'V', c.descr, 'FrmMain', NULL)
  FROM (VALUES
    ('GridPurchases', '价格参考-最近十次采购入库明细'),
    ('PanelCGPRICE', '价格参考-采购价格统计'),
    ('GridSales', '价格参考-最近十次销售出库明细'),
    ('PanelXSPRICE', '价格参考-销售价格统计')
  ) c (name, descr);
END $$;

-- Function windows: window, the menu item that opens it, kind of template.
DO $$ BEGIN
PERFORM kv_catalogue_window(w.win, w.item, w.kind)
  FROM (VALUES
    ('FormBCCKBILL', 'N40', 'bill3'),
    ('FormBCHYBILL', 'N16', 'bill3'),
    ('FormBCRKBILL', 'N36', 'bill3'),
    ('FormCGRKBILL', 'N52', 'bill3'),
    ('FormCKDBBILL', 'N61', 'bill3'),
    ('FormCKPDBILL', 'N41', 'bill'),
    ('FormCSHBILL', NULL, 'bill'),
    ('FormQGDBILL', 'N170', 'bill3'),
    ('FormQTCKBILL', 'N55', 'bill3'),
    ('FormXSCKBILL', 'N27', 'bill3'),
    ('FormZCHYBILL', 'N43', 'bill3'),
    ('FormXSSKBILL', 'N66', 'bill'),
    ('FormCGFKBILL', 'N53', 'bill'),
    ('FormXSFPBILL', 'N124', 'bill'),
    ('FormCGFPBILL', 'N113', 'bill'),
    ('FormStoreFYKZBILL', 'N147', 'money'),
    ('FormStoreDouble2005', 'N146', 'money'),
    ('FormSKDBILL', 'N81', 'money'),
    ('FormMOVEBILL', 'N145', 'money'),
    ('FormYunFeiFKBILL', NULL, 'money'),
    ('FormCGDDBILL', NULL, 'bill'),
    ('FormCGTHBILL', NULL, 'bill'),
    ('FormJGDBILL', NULL, 'bill'),
    ('FormQGADBILL', NULL, 'bill'),
    ('FormZFDBILL', NULL, 'bill'),
    ('FormXSDDBILL', NULL, 'bill'),
    ('FormQTRKBILL', NULL, 'bill'),
    ('FormStoreDouble', NULL, 'bill'),
    ('FormAREA', NULL, 'codes'),
    ('FormBANK', 'N140', 'codes'),
    ('FormBUMEN', 'N35', 'codes'),
    ('FormCHUKUTYPE', NULL, 'codes'),
    ('FormClient', 'N32', 'codes'),
    ('FormEMPLOY', 'N34', 'codes'),
    ('FormEMPTYPE', 'N39', 'codes'),
    ('FormGOODS', 'N23', 'codes'),
    ('FormGoodsPrice', NULL, 'plain'),
    ('FormGoodsPriceBATCH', NULL, 'plain'),
    ('FormGoodsType', NULL, 'codes'),
    ('FormGoodsTypeDJ', 'N220', 'codes'),
    ('FormHUOJIA', 'N85', 'codes'),
    ('FormINTYPE', 'N142', 'codes'),
    ('FormOUTTYPE', 'N143', 'codes'),
    ('FormPAYTYPE', 'N141', 'codes'),
    ('FormSTORE', 'N10', 'codes'),
    ('FormSTOREHUOJIA', 'N78', 'plain'),
    ('FormUNIT', 'N24', 'codes'),
    ('FormUSERS', 'N7', 'codes'),
    ('FormVENDOR', 'N50', 'codes'),
    ('FormYunShuDW', NULL, 'codes'),
    ('FormZaFeiDJ', 'N30', 'codes'),
    ('FormUSERSSecurity', 'N97', 'codes'),
    ('FormLengCangJiFeiLog', 'N115', 'plain'),
    ('FormSTORELEDGER', 'N4', 'reportcols'),
    ('FormSTORELEDGERHUOJIA', 'N162', 'report'),
    ('FormSTORELEDGER_QTY', 'N4', 'reportcols'),
    ('FormYYYYMMBILLCX', NULL, 'plain'),
    ('FormCGHZB', 'N73', 'report'),
    ('FormCGMXB', 'N71', 'reportcols'),
    ('FormCKHZTJB', NULL, 'reportcols'),
    ('FormCLIENTXSCKHZTJB', NULL, 'report'),
    ('FormCLIENTXSCKMLR', NULL, 'report'),
    ('FormCLIENTXSCKMXB', NULL, 'reportcols'),
    ('FormCLIENTXSDDMXB', NULL, 'reportcols'),
    ('FormCRKMXB', 'N129', 'reportcols'),
    ('FormDBHZTJB', NULL, 'reportcols'),
    ('FormDBMXB', NULL, 'reportcols'),
    ('FormGOODSXSDDMXB', NULL, 'reportcols'),
    ('FormPDHZTJB', NULL, 'reportcols'),
    ('FormPDMXB', NULL, 'reportcols'),
    ('FormRKHZTJB', NULL, 'reportcols'),
    ('FormRKMXB', NULL, 'reportcols'),
    ('FormStoreDoubleHZTJB', NULL, 'reportcols'),
    ('FormStoreDoubleMXB', NULL, 'report'),
    ('FormSTOREHZB', 'N83', 'reportcols'),
    ('FormSTOREMXB', 'N84', 'reportcols'),
    ('FormVENDORCGRKMXB', NULL, 'reportcols'),
    ('FormXSCKBILLHZTJB', NULL, 'reportcols'),
    ('FormXSCKBILLMXB', NULL, 'report'),
    ('FormXSCKMonthBB', NULL, 'report'),
    ('FormXSHZB', 'N74', 'report'),
    ('FormXSMXB', 'N69', 'reportcols'),
    ('FormGOODSCGDDMXB', NULL, 'reportcols'),
    ('FormXSFaPiaoTJB', NULL, 'report'),
    ('FormXSWSBILL', 'N67', 'report'),
    ('FormCGFaPiaoTJB', NULL, 'report'),
    ('FormCGWFBILL', 'N62', 'report'),
    ('FormYunShuQingDan', NULL, 'reportcols'),
    ('FormTPHZB', NULL, 'plain'),
    ('FormCWPingZBILL', 'N175', 'bill'),
    ('FormCW_PingZhengCZ', 'N176', 'report'),
    ('FormCW_PingZhengSH', 'N177', 'report'),
    ('FormZhaiYao', NULL, 'codes'),
    ('FormCW_RJZINOUTMXB', 'N184', 'report'),
    ('FormCW_INOUTMXB', 'N185', 'report'),
    ('FormCW_ZongFenLeiZhang', 'N187', 'report'),
    ('FormCW_KeMuHZB', 'N188', 'reportcols'),
    ('FormCW_KeMuYuEHZB', 'N190', 'report'),
    ('FormCW_ShiSuanPHB', 'N191', 'report'),
    ('FormCW_LiRunBiaoMBBILL', 'N193', 'bill'),
    ('FormCW_LiRunBiaoBILL', 'N194', 'bill'),
    ('FormCW_ZiChanFZBMBBILL', 'N196', 'bill'),
    ('FormCW_ZiChanFZBBILL', 'N197', 'bill'),
    ('FormCW_XianJINLXM', 'N200', 'codes'),
    ('FormCW_XianJIN', 'N202', 'report'),
    ('FormCW_XianJinLLBiaoMBBILL', 'N204', 'bill'),
    ('FormCW_XianJinLLBiaoBILL', 'N205', 'bill'),
    ('FormQTSRMXB', 'N153', 'report'),
    ('FormFYKZMXB', 'N156', 'report'),
    ('FormQTSRBILLTREE', 'N152', 'report'),
    ('FormFYKZBILLTREE', 'N155', 'report'),
    ('FormBANKYYYYMMDD', 'N150', 'report'),
    ('FormBANKINOUTMXBREP', 'N149', 'report'),
    ('FormCLIENTYYYYMMDD', 'N45', 'report'),
    ('FormCLIENTINOUTMXBREP', 'N44', 'report'),
    ('FormVENDORYYYYMMDD', 'N57', 'report'),
    ('FormVENDORINOUTMXBREP', 'N58', 'report'),
    ('FormYunShuDWYYYYMMDD', NULL, 'report'),
    ('FormYunShuDWINOUTMXBREP', 'N68', 'report')
  ) w (win, item, kind);
END $$;

-- Components a window has beside (or instead of) its template's, each under the window's menu item.
DO $$ BEGIN
PERFORM kv_catalogue(c.win, c.name, c.kind, c.descr, 'FrmMain', c.item)
  FROM (VALUES
    -- the material list of the rented-storage contract and the transfer bill (fee lines)
    ('FormZCHYBILL', 'N43', 'ToolButtonDataTo', 'E', '生成材料表'),
    ('FormCKDBBILL', 'N61', 'ToolButtonDataTo', 'E', '生成材料表'),
    -- the second print format of the direct shipment
    ('FormZFDBILL', NULL, 'N3', 'X', '打印格式二'),
    -- the shelf slots of a store
    ('FormSTOREHUOJIA', 'N78', 'ButtonDELETE', 'E', '删除一行'),
    ('FormSTOREHUOJIA', 'N78', 'Button3', 'E', '排序刷新'),
    -- an employee's photo
    ('FormEMPLOY', 'N34', 'Button1', 'E', '导入照片'),
    ('FormEMPLOY', 'N34', 'Button2', 'E', '删除照片'),
    -- the goods price windows
    ('FormGoodsPrice', NULL, 'ToolButtonEDIT', 'E', '修改'),
    ('FormGoodsPrice', NULL, 'ButtonBatch', 'E', '批量设置'),
    ('FormGoodsPrice', NULL, 'ToolButtonPRINT', 'P', '打印'),
    ('FormGoodsPrice', NULL, 'ToolButtonPrintStyle', 'X', '打印格式'),
    ('FormGoodsPrice', NULL, 'ToolButtonDataTo', 'D', '导出数据'),
    ('FormGoodsPriceBATCH', NULL, 'ToolButtonEDIT', 'E', '修改'),
    ('FormGoodsPriceBATCH', NULL, 'ButtonBatch', 'E', '批量设置'),
    ('FormGoodsPriceBATCH', NULL, 'ToolButtonPRINT', 'P', '打印'),
    ('FormGoodsPriceBATCH', NULL, 'ToolButtonPrintStyle', 'X', '打印格式'),
    ('FormGoodsPriceBATCH', NULL, 'ToolButtonDataTo', 'D', '导出数据'),
    -- the voucher review and query lists
    ('FormCW_PingZhengSH', 'N177', 'ToolButton4', 'J', '成批审核'),
    ('FormCW_PingZhengSH', 'N177', 'ToolButton6', 'J', '单个审核'),
    ('FormCW_PingZhengSH', 'N177', 'ToolButton8', 'P', '打印'),
    ('FormCW_PingZhengSH', 'N177', 'ToolButton3', 'D', '导出数据'),
    ('FormCW_PingZhengCZ', 'N176', 'ToolButton8', 'P', '打印'),
    ('FormCW_PingZhengCZ', 'N176', 'ToolButton3', 'D', '导出数据'),
    -- lists that only export
    ('FormLengCangJiFeiLog', 'N115', 'ToolButton3', 'D', '导出数据'),
    ('FormYYYYMMBILLCX', NULL, 'ToolButton3', 'D', '导出数据'),
    ('FormTPHZB', NULL, 'ButtonOUTYF', 'D', '导出运费调平'),
    ('FormTPHZB', NULL, 'ButtonOUTXS', 'D', '导出销售调平'),
    ('FormTPHZB', NULL, 'ButtonOUTCG', 'D', '导出采购调平')
  ) c (win, item, name, kind, descr);
END $$;
