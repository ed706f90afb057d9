/*
 * Brings the account set up to the program's version by running a script of SQL batches. The
 * constructor shows both versions; a click on the upgrade button compares them again, reads and
 * splits the script, asks for an owner sign-in and hands that connection to runBatches. Batches
 * cuts the text into pieces and Digest turns a piece into the key under which kv_upgradelog
 * remembers it. Only a run that gets through the whole list shows the finished message and closes
 * the window.
 */
#include "foundation/TFormUpgradeDB.h"

#include "data/Reconnect.h"
#include "data/SilentAbort.h"
#include "data/SqlError.h"
#include "data/TAccessDialog.h"
#include "data/Tdlgbox.h"
#include "data/Transaction.h"
#include "foundation/OwnerSignIn.h"
#include "foundation/SettingsReaders.h"
#include "platform/AppInfo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

TFormUpgradeDB::TFormUpgradeDB(const WindowArgs& args, const QString& scriptPath)
    : TFormRoot(args.services), m_script(scriptPath.isEmpty() ? QDir(AppInfo::programDir()).filePath(QStringLiteral("ini/UpgradeDB.sql")) : scriptPath)
{
    setObjectName(QStringLiteral("FormUpgradeDB"));
    setWindowTitle(QStringLiteral("数据库帐套升级"));
    auto* title = new QLabel(QStringLiteral("数据库帐套升级"), this);
    QFont big = title->font();
    big.setPixelSize(20);
    title->setFont(big);
    LabelAccountSetVersion = new QLabel(this);
    LabelAccountSetVersion->setObjectName(QStringLiteral("LabelAccountSetVersion"));
    LabelProgramVersion = new QLabel(this);
    LabelProgramVersion->setObjectName(QStringLiteral("LabelProgramVersion"));
    auto* upgrade = new QPushButton(QStringLiteral("升级数据库帐套"), this);
    upgrade->setObjectName(QStringLiteral("ButtonUpgrade"));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("ButtonClose"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(title);
    v->addWidget(LabelAccountSetVersion);
    v->addWidget(LabelProgramVersion);
    auto* row = new QHBoxLayout;
    row->addWidget(upgrade);
    row->addWidget(close);
    row->addStretch();
    v->addLayout(row);
    v->addStretch();
    connect(upgrade, &QPushButton::clicked, this, guarded([this] { ButtonUpgradeClick(); }));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // GetAccVersion is called first, so both labels stay empty if it throws. The program's version
    // is cut to the length of the account set's, the same cut that ButtonUpgradeClick compares.
    runGuarded([this] {
        const QString acc = GetAccVersion();
        LabelAccountSetVersion->setText(QStringLiteral("数据库帐套版本Ver: ") + acc);
        LabelProgramVersion->setText(QStringLiteral("软件版本Ver:       ") + AppInfo::version().left(acc.size()));
    });
}

QStringList TFormUpgradeDB::Batches(const QString& script)
{
    QStringList batches;
    QString current;
    bool first = true;
    for (const QString& line : script.split(QLatin1Char('\n'))) {
        QString l = line;
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        if (!first && l.contains(QLatin1String("----------ENDFLAG"))) {
            if (!current.trimmed().isEmpty())
                batches << current;
            current.clear();
            continue;
        }
        // Lines are rejoined with CR LF whatever the file used, so a batch keeps its digest when
        // only the script's line endings change. Batches after the first start with a CR LF, which
        // Digest trims off.
        current += first ? l : QStringLiteral("\r\n") + l;
        first = false;
    }
    return batches;
}

QString TFormUpgradeDB::Digest(const QString& batch)
{
    // Blank space around a batch does not count, but a change inside it gives a new key, and the
    // batch then runs again.
    return QString::fromLatin1(QCryptographicHash::hash(batch.trimmed().toUtf8(), QCryptographicHash::Sha256).toHex());
}

void TFormUpgradeDB::ButtonUpgradeClick()
{
    const QString acc = GetAccVersion();
    // A prefix test: account set "5.2" matches program "5.2.9" and stops here. An empty account
    // version matches too.
    if (AppInfo::version().left(acc.size()) == acc) {
        TAccessDialog::WarningBox(QStringLiteral("此帐套是最新的，不能升级"));
        return;
    }
    QFile file(m_script);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw SqlError(QStringLiteral("无法打开升级文件 %1").arg(QDir::toNativeSeparators(m_script)));
    const QStringList batches = Batches(QString::fromUtf8(file.readAll()));
    file.close();
    std::unique_ptr<OwnerSignIn> owner = OwnerSignIn::ask();
    if (!owner)
        return;
    const QSqlDatabase db = owner->db();
    {
        // The block ends before the finished message, so the wait object is gone by then; an
        // exception destroys it as well.
        WaitScope wait(QStringLiteral("正在升级数据库帐套，请稍候......"));
        // Each step commits with its line in the log, which the next run skips: an upgrade
        // broken off (its last answer lost too) is finished by running it again.
        try {
            runBatches(db, batches);
        } catch (const SqlError& e) {
            // Asked first because a broken connection also arrives here as an SqlError, and the
            // user then has to run the upgrade again.
            if (Reconnect::isLost(db))
                throw SqlError(QStringLiteral("升级时与数据库服务器的连接中断，帐套没有升级完毕。已经完成的升级步骤记录在帐套中，"
                                              "不会重复执行：请在服务器恢复后再执行一次升级。"));
            const QString reason = SqlError::reasonFor(e.text());
            throw SqlError(QStringLiteral("数据库服务器拒绝了升级文件中的一段语句，这一段没有执行，帐套没有升级完毕。")
                           + (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason));
        }
    }
    TAccessDialog::show({.caption = QStringLiteral("Look"), .text = QStringLiteral("帐套升级完毕")});
    close();
}

void TFormUpgradeDB::runBatches(const QSqlDatabase& db, const QStringList& batches)
{
    for (const QString& batch : batches) {
        const QString digest = Digest(batch);
        QSqlQuery seen(db);
        seen.prepare(QStringLiteral("SELECT 1 FROM kv_upgradelog WHERE digest = ?"));
        seen.addBindValue(digest);
        if (!seen.exec())
            throw SqlError(seen.lastError());
        // A batch that occurs twice in one script runs once: its second copy finds the record of
        // the first.
        if (seen.next())
            continue;
        // A throw below skips tx.commit(), while the batches committed before this one stay in
        // place.
        Transaction tx(db);
        QSqlQuery run(db);
        if (!run.exec(batch))
            throw SqlError(run.lastError());
        QSqlQuery record(db);
        record.prepare(QStringLiteral("INSERT INTO kv_upgradelog (digest, firstline, version) VALUES (?, ?, ?)"));
        record.addBindValue(digest);
        // The outer trim drops leading blank lines, the inner one the CR left before the line
        // feed.
        record.addBindValue(batch.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed().left(200));
        record.addBindValue(AppInfo::version());
        if (!record.exec())
            throw SqlError(record.lastError());
        tx.commit();
    }
}
