#pragma once
// "数据库帐套升级": runs the upgrade script (ini/UpgradeDB.sql in the program folder) against
// the account set when its version is behind the program's. Each batch of the script runs in
// a transaction of its own, as the owner, together with its record in kv_upgradelog; a batch
// already recorded is skipped, so running the script twice changes nothing.
#include "foundation/TFormRoot.h"

#include <QSqlDatabase>

class QLabel;

class TFormUpgradeDB : public TFormRoot
{
    Q_OBJECT
public:
    // The script of the program folder unless another is named.
    explicit TFormUpgradeDB(const WindowArgs& args, const QString& scriptPath = {});

    QLabel* LabelAccountSetVersion;
    QLabel* LabelProgramVersion;

    // The batches of a script: the first line starts the first batch, a line containing
    // "----------ENDFLAG" ends one; text after the last such line is not a batch.
    static QStringList Batches(const QString& script);
    // The key of a batch in kv_upgradelog.
    static QString Digest(const QString& batch);
    void ButtonUpgradeClick();
    // The batches not yet in the upgrade log, each committed with its line there. Throws SqlError.
    static void runBatches(const QSqlDatabase& db, const QStringList& batches);

private:
    QString m_script;
};
