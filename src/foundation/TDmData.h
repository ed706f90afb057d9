#pragma once
// The shared data module: the connection of the function windows (cntRemote, Qt's default
// connection), the login and rights component, and the lookup datasets reopened at login and
// when master data change.
#include <QObject>
#include <QSqlDatabase>

class TZentakADOSecurity;

class TDmData : public QObject
{
    Q_OBJECT
public:
    explicit TDmData(QObject* parent = nullptr);
    ~TDmData() override;

    TZentakADOSecurity* ZentakADOSecurity1 = nullptr;

    // The shared connection.
    static QSqlDatabase cntRemote() { return QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false); }

    // Opens cntRemote with the login's account set (a first failure is tried once more; the
    // second throws SqlError) and reopens the lookups.
    void ConnectDatabase();
    // Closes and reopens the lookup datasets.
    void RefreshLookups();
};

extern TDmData* DmData;
