-- Voucher summary phrases (摘要) with their mnemonic codes: a code table like the others.
CREATE TABLE cw_zhaiyao (
    cw_zhaiyaoid   varchar(20) PRIMARY KEY,
    code           varchar(20),
    cw_zhaiyaoname varchar(200) NOT NULL,
    remark         varchar(200),
    flag_modify    integer NOT NULL DEFAULT 1,
    flag_active    integer NOT NULL DEFAULT 1
);
CREATE INDEX cw_zhaiyao_code ON cw_zhaiyao (code);
