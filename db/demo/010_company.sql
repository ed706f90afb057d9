-- Demo account set: the company, its operators and the started stock account set.
UPDATE accinfo
   SET danweiname = '岚舟冷链物流有限公司',
       addressphone = '上海市浦东新区冷链路88号  021-58881234',
       bank = '中国工商银行上海浦东支行  1001234567890123456',
       startdate = date_trunc('month', current_date)::date
 WHERE guid = '0001';
UPDATE danwei SET 单位名称 = '岚舟冷链物流有限公司', 税务登记号 = '91310115MA1K000000',
                 开户银行及帐号 = '中国工商银行上海浦东支行 1001234567890123456'
 WHERE 单位编码 = '0001';
UPDATE accoptions SET optionvalue = to_char(current_date, 'YYYYMM') WHERE optionname IN ('YYYYMM', 'CW_YYYYMM');

INSERT INTO users (userid, user_name, deptid, cbpriceqx, remark) VALUES ('0002', '演示操作员', '01', 0, '演示用户');
DO $$ BEGIN
    PERFORM ok FROM set_user_password('0001', 'admin');
    PERFORM ok FROM set_user_password('0002', 'demo');
    PERFORM issuccess FROM inserttosecurity('0002');
    -- the stock account set starts with the current month
    IF (SELECT issuccess FROM sm_data_start(to_char(current_date, 'YYYYMM'), current_date::timestamp)) <> 1 THEN
        RAISE EXCEPTION 'the demo stock account set did not start';
    END IF;
END $$;
