#include "foundation/FigurePlaces.h"

#include "data/Dataset.h"
#include "foundation/SettingsReaders.h"

namespace {
// A price shows two places, more where a price of its column has them (up to the six a price
// column stores): a tariff of 0.015 keeps its third place, and the column stays aligned.
constexpr int kPricePlaces = 2;
constexpr int kPricePlacesStored = 6;

class PricePlaces : public QObject
{
public:
    PricePlaces(Dataset* ds, const QString& field) : QObject(ds), m_ds(ds), m_field(field)
    {
        setObjectName(QStringLiteral("PricePlaces:") + field.toLower());
        const auto follow = [this] { update(); };
        connect(ds, &Dataset::rowsReset, this, follow);
        connect(ds, &Dataset::rowsAppended, this, follow);
        connect(ds, &Dataset::rowChanged, this, follow);
        connect(ds, &Dataset::valuesChanged, this, follow);
        update();
    }

private:
    void update()
    {
        Field* f = m_ds->findField(m_field);
        if (!f || !m_ds->isOpen())
            return;
        const int index = m_ds->fieldIndex(f->name());
        int places = kPricePlaces;
        for (int r = 0; r < m_ds->recordCount() && places < kPricePlacesStored; ++r) {
            const QVariant v = m_ds->valueAt(r, index);
            if (v.isNull())
                continue;
            const Decimal d = Decimal::fromVariant(v);
            while (places < kPricePlacesStored && d.rounded(places) != d)
                ++places;
        }
        // unchanged places change nothing (and signal nothing)
        f->setDecimals(places);
    }

    Dataset* m_ds;
    QString m_field;
};
} // namespace

FigurePlaces FigurePlaces::read(const QSqlDatabase& db)
{
    return {.pieces = GetAccBillPiecesDecimals(db), .weight = GetAccBillWeightDecimals(db)};
}

int FigurePlaces::of(Figure figure) const
{
    switch (figure) {
    case Figure::Pieces: return pieces;
    case Figure::Weight: return weight;
    case Figure::Price:
    case Figure::Money: break;
    }
    return 2;
}

void ApplyFigurePlaces(Dataset& ds, std::initializer_list<FigureColumn> columns, const FigurePlaces& places)
{
    for (const FigureColumn& c : columns) {
        const QString name = QString::fromLatin1(c.field);
        if (c.figure == Figure::Price) {
            // the places follow the column's prices as they are read and edited
            if (!ds.findChild<QObject*>(QStringLiteral("PricePlaces:") + name.toLower(), Qt::FindDirectChildrenOnly))
                new PricePlaces(&ds, name);
        } else if (Field* f = ds.findField(name)) {
            f->setDecimals(places.of(c.figure));
        }
    }
}
