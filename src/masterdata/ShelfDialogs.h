#pragma once
// The shelf-slot lists of the cold store: the slots to choose from with what lies on them, the
// slots of a client's package-storage contracts, the stock per slot and batch, and the free
// slots. Each filters by store and by the parts of the slot's shelf code (行, 列, 层, 区, 号)
// and runs its server procedure with bound values; each lives for one pick.
#include "foundation/FigurePlaces.h"
#include "foundation/TShelfPickDialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class TShelfListDialog : public TShelfPickDialog
{
    Q_OBJECT
public:
    // The slot filter the procedures receive: "3行-2层" for 行 3 and 层 2, "1行A区" for 行 1 and
    // 区 A; "GGGG" (no filter) when all parts are blank.
    static QString SlotFilterText(const QString& row, const QString& column, const QString& layer,
                                  const QString& area, const QString& number);
    QString slotFilter() const;
    // The store code: the leading characters of the store box's text, trimmed.
    QString storeValue() const;

    QComboBox* storeBox() const { return m_store; }

public slots:
    // "过滤" (also a change of store, and once when the dialog is first shown).
    void runQuery();

protected:
    TShelfListDialog(const QString& name, const QString& caption, int storeCodeLength, const WindowServices& services, QWidget* parent);
    void showEvent(QShowEvent* e) override;

    // The list's query with its parameters, as the current filter gives them.
    virtual ListQuery listQuery() const = 0;
    // After each query (footers).
    virtual void afterQuery() {}
    // Once, on the first show, after the store box is filled and the list has run.
    virtual void firstShow() {}

    // Calculated goods columns (code, name, size, unit) of a list's GOODSID.
    static void addGoodsColumns(Dataset* list);
    void fillGoodsColumns(Dataset& list) const;
    // The sum of the pieces, with their places, for the footer.
    QString piecesTotal() const;

    // The account set's places of pieces and weights, as the last query read them.
    FigurePlaces m_places;

private:
    QComboBox* m_store;
    QLineEdit* m_parts[5];
    int m_storeCodeLength;
    bool m_shown = false;
};

// "选择仓库与货架号": the store's slots with their goods, and below them the slots the client
// occupies in the current stock period.
class TDLGFormLEDGERHUOJIA2013 : public TShelfListDialog
{
    Q_OBJECT
public:
    explicit TDLGFormLEDGERHUOJIA2013(const WindowArgs& args, QWidget* parent = nullptr);
    DBGrid* occupiedGrid() const { return m_occupiedGrid; }
    Dataset* occupied() const { return m_occupied; }

protected:
    ListQuery listQuery() const override;
    void firstShow() override;

private:
    void chooseOccupied();

    Dataset* m_occupied;
    DBGrid* m_occupiedGrid;
};

// "选择仓库与货架号" of package storage: the slots of the client's running contracts.
class TDLGFormHUOJIABaoCang : public TShelfListDialog
{
    Q_OBJECT
public:
    explicit TDLGFormHUOJIABaoCang(const WindowArgs& args, QWidget* parent = nullptr);

protected:
    ListQuery listQuery() const override;
};

// "当前库存表(货架号)": the client's stock per slot and batch, filterable by goods type and goods
// name, with the total of pieces.
class TDLGFormSTORELEDGERHUOJIA : public TShelfListDialog
{
    Q_OBJECT
public:
    explicit TDLGFormSTORELEDGERHUOJIA(const WindowArgs& args, QWidget* parent = nullptr);

    // ":::": picks the goods type of the filter.
    void pickGoodsType();

protected:
    ListQuery listQuery() const override;
    void afterQuery() override;
    void firstShow() override;

private:
    QCheckBox* m_byType;
    QLineEdit* m_typeCode;
    QLineEdit* m_typeName;
    QCheckBox* m_byName;
    QLineEdit* m_goodsName;
    QLineEdit* m_clientName;
};

// "当前空闲货架号": every slot of the store with what lies on it, the total of pieces and the
// number of slots; exports its list.
class TDLGFormLEDGERHUOJIA2000 : public TShelfListDialog
{
    Q_OBJECT
public:
    explicit TDLGFormLEDGERHUOJIA2000(const WindowArgs& args, QWidget* parent = nullptr);

protected:
    ListQuery listQuery() const override;
    void afterQuery() override;
};
