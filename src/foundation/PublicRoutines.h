#pragma once
// Keys, codes and bill numbers drawn from the server. The key routines never throw and show
// nothing: a failed call answers a fixed fallback. The bill-number pair shows the plain box
// "没有正常取得单据号" on failure.
#include <QDate>
#include <QSqlDatabase>
#include <QString>

// Next eight-character key of a table (GETKEYVALUE); "00000001" when the call fails.
QString GetKeyValue(const QString& tableName, const QSqlDatabase& db = QSqlDatabase::database());
// Next two-character code of a small code table (GETKEYVALUE00); "01" when the call fails.
QString GetKeyValue00(const QString& tableName, const QSqlDatabase& db = QSqlDatabase::database());

struct GoodsKey
{
    QString code;   // goods code within its type
    QString id;     // GOODSID
};
// Goods key and code for a new goods row of the given goods type (GETKEYCodeKEYVALUE); when
// the server gives no key (no type, a failure) both fall back to GetKeyValue("GOODS").
GoodsKey GetGoodsKey(const QString& goodsTypeCode, const QSqlDatabase& db = QSqlDatabase::database());

// The largest four-character value of the column plus one, zero-padded to four digits
// ("0001" when there is none; five digits and more are kept whole). Empty on any error.
// Table and field must be plain identifiers.
QString GetNextCode4(const QString& table, const QString& field, const QSqlDatabase& db = QSqlDatabase::database());

// Next bill number of a bill master table for the business date and the two-letter prefix
// (GET_BILL_NO). Empty after the box "没有正常取得单据号" when the call fails.
QString GetBillNo(const QString& table, const QDate& date, const QString& prefix,
                  const QSqlDatabase& db = QSqlDatabase::database());
// 1 when the number already exists in the table (Check_BILL_NO); 0 otherwise, and 0 after the
// box "没有正常取得单据号" when the call fails.
int CheckBillNo(const QString& table, const QString& billCode, const QSqlDatabase& db = QSqlDatabase::database());
