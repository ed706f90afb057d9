#pragma once
// The shared data module: the connection of the function windows (cntRemote, Qt's default
// connection) with its sign-in, the login and rights component, and the lookup cache and line
// fills (LookupCache, LineFills) that it builds and reopens at login.
#include "foundation/WindowServices.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <functional>

class LineFills;
class LookupCache;
class TZentakADOSecurity;

class TDmData : public QObject
{
    Q_OBJECT
public:
    explicit TDmData(QObject* parent = nullptr);
    ~TDmData() override;

    TZentakADOSecurity* ZentakADOSecurity1 = nullptr;
    // The lookups of codes and names, and the line fills over them.
    LookupCache* Lookups = nullptr;
    LineFills* Fills = nullptr;

    // What the windows get of this module when they are created.
    WindowServices services() const { return {.lookups = Lookups, .fills = Fills, .security = ZentakADOSecurity1}; }

    // The shared connection.
    static QSqlDatabase cntRemote() { return QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false); }

    // Opens cntRemote with the login's account set (a first failure is tried once more; the
    // second throws SqlError) and reopens the lookups.
    void ConnectDatabase();
    // Records the logged-in operator on the shared connection, as the server requires.
    void SignIn();

    // True when the query gives no row. Only for the program's own statements.
    static bool IsQueryEmpty(const QString& sql);
    // Recalculates the cost of the current stock period behind the wait window; failures are
    // reported in a warning box and go no further. True when the server finished it. A lost
    // answer is settled and told through tell (a box by default); *told then says so.
    static bool RecalcCurrentCost(const std::function<void(const QString&, int)>& tell = {}, bool* told = nullptr);

    // One column of a tree list as its stored layout describes it.
    struct TreeColumn
    {
        QString fieldName;
        bool visible = true;
        int index = 0;
        int lineCount = 1;
        int colIndex = 0;
        int rowIndex = 0;
        int bandIndex = 0;
        QString caption;
        int width = 0;
    };
    // Applies the stored layout (SETCOLDBTREE) of the window's tree list to the columns whose
    // field has a row; the others keep their layout.
    static void LoadTreeColumns(QList<TreeColumn>& columns, const QString& billName);
};

extern TDmData* DmData;
