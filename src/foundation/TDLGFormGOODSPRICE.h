#pragma once
// "价格与库存信息参考": for one goods item its master data, its stock per store, the price
// statistics of its purchases and sales and its last ten purchase inbound and sales outbound
// lines. Modal; it closes through "关闭" or a double-click on any of its grids. The user's rights
// may withhold the last lines of either side (GridPurchases, GridSales) and either side's price
// statistics (PanelCGPRICE, PanelXSPRICE).
#include "foundation/WindowServices.h"

#include <QDialog>

class Dataset;
class DBGrid;
class QLabel;
class QPushButton;
class QStackedWidget;

class TDLGFormGOODSPRICE : public QDialog
{
    Q_OBJECT
public:
    TDLGFormGOODSPRICE(const QString& goodsId, const WindowServices& services, QWidget* parent = nullptr);

    Dataset* ADOQueryGOODSM;     // the goods item with its price statistics and stock
    Dataset* ADOQuerySTORED;     // last ten purchase inbound lines
    Dataset* ADOQuerySTORED0;    // last ten sales outbound lines
    Dataset* ADOQuerySTOREDxx;   // the stores holding it, with their stock
    DBGrid* GridStores;
    DBGrid* GridPurchases;
    DBGrid* GridSales;
    QStackedWidget* PageControl1;   // the purchase and the sales page; the tabs are hidden
    QPushButton* Button1;           // 最近十次采购入库价格
    QPushButton* Button4;           // 最近十次销售出库价格
    QPushButton* Button3;           // 关闭

    // The label showing a field of the goods row (its object name is the field's).
    QLabel* valueLabel(const QString& field) const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void load();
    QString m_goodsId;
    TZentakADOSecurity* m_security;
    bool m_loaded = false;
};

// The price reference for the goods of the lines' current row.
void ShowGoodsPriceInfo(const WindowServices& services, Dataset& lines);
