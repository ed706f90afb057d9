#pragma once
// "选择估价入库单": the bills a return or an order may take its lines from, with the lines of
// the bill chosen below them. Mode 0 lists the vendor's posted valuation-inbound bills that
// still have lines not fully returned; mode 1 the client's posted, unstopped sales orders with
// lines not fully executed. The party is a bound value, so '%' and '_' in a key are literal.
#include <QDialog>

class Dataset;
class DBGrid;
class QPushButton;

class TDLGFormSELECTGJRKBILL : public QDialog
{
    Q_OBJECT
public:
    TDLGFormSELECTGJRKBILL(const QString& connection, const QString& partnerId, int mode, QWidget* parent = nullptr);

    Dataset* qryMaster;   // the source bills
    Dataset* qryDetail;   // the open lines of the current source bill
    DBGrid* wwDBGrid1;
    QPushButton* Button1;   // 确定
    QPushButton* Button2;   // 取消
};
