-- The stored layouts of the tree lists: the goods list of the goods window. DBWidth is in
-- pixels; the QS columns hold the defaults that "恢复缺省值" brings back.
INSERT INTO dbo.setcoldbtree (billname, programname, feildname, dbvisible, dbindex, dblinecount, dbcolindex, dbrowindex,
                          dbbandindex, dbcaption, dbwidth, qsdbvisible, qsdbindex, qsdbcolindex, qsdbwidth, qsdbcaption)
SELECT 'FormGOODS', 'KELVORA', f, true, i, 1, i, 0, 0, c, w, true, i, i, w, c
  FROM (VALUES ('CODE', 0, '货品编码', 90), ('NAME', 1, '货品名称', 180), ('SPECNAME', 2, '规格', 100),
               ('UNIT', 3, '单位', 50), ('DanZhong', 4, '单件重量', 70), ('GoodsTypeDJName', 5, '货品类别名称', 120),
               ('XianEQTY', 6, '货架存放上限', 90), ('MEMO', 7, '备注', 160)) AS t (f, i, c, w);
