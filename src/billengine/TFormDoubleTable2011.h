#pragma once
// The second template of bills with a head and goods lines (caption "双表模板2011"): the
// goods-line template with a department on the head, conversions between metres and weight,
// the purchase amount and goods-payment totals of direct shipments, and a stock question at
// posting that skips direct shipments when stock is checked by pieces. The purchase and sales
// orders, the purchase inbound bill on goods lines and the direct shipment stand on it.
#include "billengine/TFormDoubleTable.h"

class TFormDoubleTable2011 : public TFormDoubleTable
{
    Q_OBJECT
public:
    explicit TFormDoubleTable2011(const WindowArgs& args, QWidget* parent = nullptr);

    DBComboDlg* wwDBComboDlgBuMen = nullptr;   // department

    void FormCreate() override;
    void CalcLineFields(Dataset& lines) override;
    virtual void PickDepartment();
    // 以米计重: weight from the total metres and the metre weight.
    virtual void WeighByMetres();
    // 以重计米: total metres from the weight and the metre weight.
    virtual void MeasureByWeight();

protected:
    void WriteFooters() override;
    QMap<QString, QString> PrintVariables(bool design) override;
    bool SkipsStockCheck(int billType, bool byPieces) const override;
    QString StockQuestion() const override;
    bool IsDirectShipment() const;

private:
    void ConvertByMetreWeight(bool toWeight);
};
