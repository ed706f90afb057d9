#pragma once
// The places every figure of a grid or print shows with: pieces and weights as the account
// set's decimal settings say, prices two (more where a price of the column has them), money two.
#include <QSqlDatabase>
#include <initializer_list>

class Dataset;

enum class Figure { Pieces, Weight, Price, Money };

struct FigurePlaces
{
    int pieces = 2;
    int weight = 3;

    // The account set's settings, read afresh: a changed setting shows in the next window.
    static FigurePlaces read(const QSqlDatabase& db = QSqlDatabase::database());
    // The places of a figure, as the grid footers and totals write them.
    int of(Figure figure) const;
};

struct FigureColumn
{
    const char* field;
    Figure figure;
};

// Gives the named fields of the dataset (those it has) their places; a price column's places
// follow its prices from then on, also for a field the dataset gets when it opens.
void ApplyFigurePlaces(Dataset& ds, std::initializer_list<FigureColumn> columns, const FigurePlaces& places);
