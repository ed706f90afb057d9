/*
 * Imports an Excel sheet into the goods, vendor or client table through a three-page wizard. The
 * first page reads the sheet into m_sheet, the second pairs its columns with the fields the server
 * offers, and stage() then loads the paired columns into a temporary table and has the server
 * check them. The last page shows the result, and addRows() asks the server to import it. The
 * temporary table belongs to the database session, so m_staging records whether it exists and a
 * lost connection means staging again.
 */
#include "billengine/TformDatainto.h"

#include "data/Reconnect.h"
#include "data/ServerAction.h"
#include "data/SqlError.h"
#include "data/TAccessDialog.h"
#include "platform/GridExport.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The values are indexes into m_pages, so they must follow the order in which the constructor adds
// the pages.
enum Page { FilePage = 0, MatchPage = 1, RowsPage = 2 };
// Holds an entry's index in m_fields or m_sheet.titles. Matching takes entries out of the lists,
// so the visible row can't serve as that index.
constexpr int kPositionRole = Qt::UserRole + 1;
// match grid columns: the field's display name, the sheet column, their list positions (hidden)
enum MatchColumn { ColData = 0, ColExcel = 1, ColS = 2, ColE = 3 };

// Indexed by the radio button ids 0 to 2. The names are in capitals because enterFields compares
// them with upper(tablename).
const char* const kTables[] = {"GOODS", "VENDOR", "CLIENT"};

// Puts a caption above a new list and adds the pair to the given layout. The parent widget owns
// the label and the list, so the caller just keeps the pointer.
QListWidget* titledList(QWidget* parent, QBoxLayout* into, const char* name, const QString& title)
{
    auto* box = new QVBoxLayout;
    box->addWidget(new QLabel(title, parent));
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    box->addWidget(list);
    into->addLayout(box);
    return list;
}

QPushButton* button(const char* name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // In a dialog push buttons are auto-default, and Enter in the file box would press one of
    // them.
    b->setAutoDefault(false);
    return b;
}
} // namespace

// Copies of a QSqlDatabase share one connection, so m_db works in the caller's session and the
// temporary table is created there.
TformDatainto::TformDatainto(const QSqlDatabase& db, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), m_db(db)
{
    setObjectName(QStringLiteral("formDatainto"));
    setWindowTitle(QStringLiteral("数据的导入"));
    auto* layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(m_pages);

    // Page 1: the workbook and the table.
    auto* p1 = new QWidget(m_pages);
    p1->setObjectName(QStringLiteral("TabSheet1"));
    {
        auto* l = new QVBoxLayout(p1);
        auto* group = new QGroupBox(QStringLiteral("请选择EXCEL表文件："), p1);
        auto* row = new QHBoxLayout(group);
        m_file = new QLineEdit(group);
        m_file->setObjectName(QStringLiteral("EditFile"));
        QPushButton* browse = button("BtnBrowse", QStringLiteral("..."), group);
        row->addWidget(m_file, 1);
        row->addWidget(browse);
        l->addWidget(group);
        m_opening = new QLabel(QStringLiteral("EXCAL正在打开..."), p1);
        m_opening->setObjectName(QStringLiteral("LabelOpening"));
        m_opening->setVisible(false);
        l->addWidget(m_opening);
        auto* choice = new QGroupBox(p1);
        choice->setObjectName(QStringLiteral("RadioGroup1"));
        auto* cl = new QVBoxLayout(choice);
        m_table = new QButtonGroup(choice);
        const char* const texts[] = {"钢材档案资料", "供应商档案资料", "客户档案资料"};
        const char* const names[] = {"RadioGoods", "RadioVendor", "RadioClient"};
        for (int i = 0; i < 3; ++i) {
            auto* r = new QRadioButton(QString::fromUtf8(texts[i]), choice);
            r->setObjectName(QString::fromLatin1(names[i]));
            // The id is the index into kTables, so the captions, object names and tables must stay
            // in the same order.
            m_table->addButton(r, i);
            cl->addWidget(r);
        }
        // One choice is checked from the start, so checkedId() has a real id when the first page
        // is left.
        m_table->button(0)->setChecked(true);
        l->addWidget(choice);
        l->addStretch();
        connect(browse, &QPushButton::clicked, this, [this] {
            // Cancelling the file dialog gives an empty path, and the file chosen before is then
            // kept.
            const QString path = QFileDialog::getOpenFileName(this, QString(), m_file->text(),
                                                              QStringLiteral("Excel (*.xls *.xlsx)"));
            if (!path.isEmpty())
                m_file->setText(path);
        });
    }
    m_pages->addWidget(p1);

    // Page 2: matching the sheet's columns to the fields.
    auto* p2 = new QWidget(m_pages);
    p2->setObjectName(QStringLiteral("TabSheet2"));
    {
        auto* l = new QVBoxLayout(p2);
        auto* lists = new QHBoxLayout;
        m_dbFields = titledList(p2, lists, "ListBox1", QStringLiteral("数据库字段"));
        auto* middle = new QVBoxLayout;
        QPushButton* byName = button("BtnDefaultMatch", QStringLiteral("默认匹配"), p2);
        QPushButton* one = button("BtnMatch", QStringLiteral("匹配"), p2);
        middle->addStretch();
        middle->addWidget(byName);
        middle->addWidget(one);
        middle->addStretch();
        lists->addLayout(middle);
        m_sheetColumns = titledList(p2, lists, "ListBox2", QStringLiteral("EXCEL表字段"));
        l->addLayout(lists);
        l->addWidget(new QLabel(QStringLiteral("匹配表达式："), p2));
        m_matches = new QTableWidget(0, 4, p2);
        m_matches->setObjectName(QStringLiteral("DBGridMatch"));
        m_matches->setHorizontalHeaderLabels({QStringLiteral("data"), QStringLiteral("EXCEL"), QStringLiteral("s"), QStringLiteral("e")});
        // The two hidden columns carry the positions of the field and the sheet column as text;
        // stage() and removeMatch() read them back as numbers.
        m_matches->setColumnHidden(ColS, true);
        m_matches->setColumnHidden(ColE, true);
        m_matches->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_matches->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_matches->horizontalHeader()->setStretchLastSection(true);
        m_matches->setContextMenuPolicy(Qt::ActionsContextMenu);
        auto* remove = new QAction(QStringLiteral("删除"), m_matches);
        remove->setObjectName(QStringLiteral("N1"));
        m_matches->addAction(remove);
        l->addWidget(m_matches);
        connect(one, &QPushButton::clicked, this, &TformDatainto::match);
        connect(byName, &QPushButton::clicked, this, &TformDatainto::defaultMatch);
        connect(remove, &QAction::triggered, this, &TformDatainto::removeMatch);
    }
    m_pages->addWidget(p2);

    // Page 3: the rows that can be added and the refused ones.
    auto* p3 = new QWidget(m_pages);
    p3->setObjectName(QStringLiteral("TabSheet3"));
    {
        auto* l = new QVBoxLayout(p3);
        l->addWidget(new QLabel(QStringLiteral("以下是可以成功填加的记录："), p3));
        m_staged = new QTableWidget(p3);
        m_staged->setObjectName(QStringLiteral("DBGridRows"));
        m_staged->setEditTriggers(QAbstractItemView::NoEditTriggers);
        l->addWidget(m_staged, 2);
        l->addWidget(new QLabel(QStringLiteral("以下是由于某种原因不可以成功填加的记录："), p3));
        m_refused = new QListWidget(p3);
        m_refused->setObjectName(QStringLiteral("ListBox3"));
        l->addWidget(m_refused, 1);
        QPushButton* exportButton = button("BtnExportRefused", QStringLiteral("导出不能填加的记录"), p3);
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(exportButton);
        l->addLayout(row);
        // The first column's header shows the number of the current record: row index 4 reads
        // 第5条记录. The row is -1 when there is no current cell, for instance after the table is
        // cleared, and the header then stays as it is.
        connect(m_staged, &QTableWidget::currentCellChanged, this, [this](int r) {
            if (m_staged->columnCount() > 0 && r >= 0)
                m_staged->setHorizontalHeaderItem(0, new QTableWidgetItem(QStringLiteral("第%1条记录").arg(r + 1)));
        });
        connect(exportButton, &QPushButton::clicked, this, [this] {
            const QString path = QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("*.txt"));
            if (path.isEmpty())
                return;
            // A name without an extension gets .txt, so "refused" becomes "refused.txt" while
            // "refused.csv" is kept.
            if (exportRefused(QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".txt") : path))
                TAccessDialog::PlainBox(QStringLiteral("成功导出"));
        });
    }
    m_pages->addWidget(p3);

    auto* buttons = new QHBoxLayout;
    m_prior = button("BtnPrior", QStringLiteral("上一步"), this);
    m_next = button("BtnNext", QStringLiteral("下一步"), this);
    QPushButton* cancel = button("BtnCancel", QStringLiteral("取消"), this);
    buttons->addStretch();
    for (QPushButton* b : {m_prior, m_next, cancel})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(m_prior, &QPushButton::clicked, this, &TformDatainto::prior);
    connect(m_next, &QPushButton::clicked, this, &TformDatainto::next);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    showPage(FilePage);
    resize(640, 480);
}

TformDatainto::~TformDatainto()
{
    // The connection can outlive the dialog, and the temporary table would then stay until the
    // session ends.
    dropStaging();
}

void TformDatainto::showPage(int page)
{
    m_pages->setCurrentIndex(page);
    m_prior->setEnabled(page != FilePage);
    // The same button finishes the import on the last page, where next() falls through to
    // addRows().
    m_next->setText(page == RowsPage ? QStringLiteral("完成") : QStringLiteral("下一步"));
}

// Makes sure there is a live connection, regaining it if it was lost. A true result says nothing
// about the staged rows: after a reconnect they are gone and m_staging is false.
bool TformDatainto::sessionReady()
{
    if (!Reconnect::isLost(m_db))
        return true;
    // A temporary table ends with its session, so the flag is cleared whether or not the
    // connection comes back.
    m_staging = false;
    return Reconnect::regain(m_db, QStringLiteral("Excel数据没有导入，请检查网络和服务器后再试。"));
}

void TformDatainto::dropStaging()
{
    // The pg_temp prefix limits the drop to this session's temporary table, so a permanent table
    // of the same name isn't touched.
    if (m_staging && m_db.isOpen())
        QSqlQuery(m_db).exec(QStringLiteral("DROP TABLE IF EXISTS pg_temp.temtable1"));
    m_staging = false;
}

void TformDatainto::next()
{
    switch (m_pages->currentIndex()) {
    case FilePage:
        // checkedId() is -1 when nothing is checked; qMax turns that into 0, which is GOODS.
        m_tableName = QString::fromLatin1(kTables[qMax(0, m_table->checkedId())]);
        if (m_file->text().trimmed().isEmpty()) {
            TAccessDialog::PlainBox(QStringLiteral("没有选择Excel表！"));
            return;
        }
        if (!openSheet())
            return;
        // The sheet has to be read first, because enterFields lists its column titles.
        enterFields();
        showPage(MatchPage);
        return;
    case MatchPage: {
        bool missing = false;
        // Matched fields have been taken out of this list, so a required field still found here
        // has no column. The loop runs on after a hit, and two missing fields give two messages
        // before the page is kept.
        for (int i = 0; i < m_dbFields->count(); ++i) {
            const int pos = m_dbFields->item(i)->data(kPositionRole).toInt();
            if (m_fields.value(pos).must) {
                TAccessDialog::PlainBox(QStringLiteral("[") + m_fields[pos].display + QStringLiteral("]为必选字段，请选择！"));
                missing = true;
            }
        }
        if (missing)
            return;
        if (m_matches->rowCount() == 0) {
            TAccessDialog::PlainBox(QStringLiteral("没有选择匹配的项目！"));
            return;
        }
        // The last page is shown after successful staging; otherwise the matches stay in place for
        // another try.
        if (stage())
            showPage(RowsPage);
        return;
    }
    default:
        addRows();
    }
}

void TformDatainto::prior()
{
    const int page = m_pages->currentIndex();
    if (page == RowsPage) {
        // The staged rows were built from the matches that are about to be cleared, so they go
        // first.
        dropStaging();
        // entering the match page again starts from empty matches and full lists
        enterFields();
        showPage(MatchPage);
    } else if (page == MatchPage) {
        showPage(FilePage);
    }
}

bool TformDatainto::openSheet()
{
    m_opening->setVisible(true);
    // Reading the sheet blocks the event loop, so the label has to be painted at once to be seen.
    m_opening->repaint();
    QString error;
    SheetTable sheet;
    const bool ok = SheetReader::readFirstSheet(m_file->text().trimmed(), &sheet, &error);
    m_opening->setVisible(false);
    if (!ok) {
        TAccessDialog::PlainBox(error);
        return false;
    }
    // The sheet is read into a local first, so a failed read leaves the one loaded before
    // untouched.
    m_sheet = sheet;
    return true;
}

void TformDatainto::enterFields()
{
    m_keyFieldName = m_tableName + QStringLiteral("id");
    m_fields.clear();
    if (!sessionReady())
        return;
    QSqlQuery q(m_db);
    // Fields marked execlin = 1 are offered, and execlinmust = 1 makes one required. The field
    // name as second sort key keeps the order fixed where sortno is equal.
    q.prepare(QStringLiteral("SELECT fieldname, chinesename, execlinmust FROM sys_dicttable "
                             "WHERE upper(tablename) = ? AND execlin = 1 ORDER BY sortno, fieldname"));
    q.addBindValue(m_tableName);
    // The name is put in lower case because stage() accepts just lower-case identifiers:
    // "GoodsName" becomes "goodsname".
    if (q.exec())
        while (q.next())
            m_fields << Field{q.value(0).toString().toLower(), q.value(1).toString(), q.value(2).toInt() == 1};
    else
        TAccessDialog::PlainBox(QStringLiteral("读取可以导入的字段时出错，请稍后再试。"));
    m_dbFields->clear();
    for (int i = 0; i < m_fields.size(); ++i) {
        auto* item = new QListWidgetItem(m_fields[i].display, m_dbFields);
        item->setData(kPositionRole, i);
    }
    m_sheetColumns->clear();
    for (int i = 0; i < m_sheet.titles.size(); ++i) {
        auto* item = new QListWidgetItem(m_sheet.titles[i], m_sheetColumns);
        item->setData(kPositionRole, i);
    }
    // The positions held in old matches refer to the previous lists, so they can't be kept.
    m_matches->setRowCount(0);
}

// Turns one field and one sheet column into a row of the match grid and removes both from their
// lists, so neither can be matched twice. Both pointers are invalid afterwards.
void TformDatainto::addMatch(QListWidgetItem* field, QListWidgetItem* column)
{
    const int row = m_matches->rowCount();
    m_matches->insertRow(row);
    m_matches->setItem(row, ColData, new QTableWidgetItem(field->text()));
    m_matches->setItem(row, ColExcel, new QTableWidgetItem(column->text()));
    m_matches->setItem(row, ColS, new QTableWidgetItem(QString::number(field->data(kPositionRole).toInt())));
    m_matches->setItem(row, ColE, new QTableWidgetItem(QString::number(column->data(kPositionRole).toInt())));
    // takeItem hands the item over to the caller, which has to delete it. The texts and positions
    // were copied above.
    delete m_dbFields->takeItem(m_dbFields->row(field));
    delete m_sheetColumns->takeItem(m_sheetColumns->row(column));
}

void TformDatainto::match()
{
    QListWidgetItem* field = m_dbFields->currentItem();
    QListWidgetItem* column = m_sheetColumns->currentItem();
    if (!field) {
        TAccessDialog::PlainBox(QStringLiteral("请选择数据库字段"));
        return;
    }
    if (!column) {
        TAccessDialog::PlainBox(QStringLiteral("请选择EXCEL表字段"));
        return;
    }
    addMatch(field, column);
}

void TformDatainto::defaultMatch()
{
    // Counts down because addMatch removes the entry at i: taking out entry 4 leaves 0 to 3 where
    // they were. New matches are therefore appended in reverse field order.
    for (int i = m_dbFields->count() - 1; i >= 0; --i) {
        QListWidgetItem* field = m_dbFields->item(i);
        // The field's display name must equal the whole column title. If two columns share a
        // title, the first is used and the other stays in the list.
        const QList<QListWidgetItem*> same = m_sheetColumns->findItems(field->text(), Qt::MatchExactly);
        if (!same.isEmpty())
            addMatch(field, same.first());
    }
    // Matches made by hand count too, so the message appears when the grid is still empty after
    // the run.
    if (m_matches->rowCount() == 0)
        TAccessDialog::PlainBox(QStringLiteral("没有所匹配的字段，注意：字段是以名称互相匹配的！"));
}

// Returns an entry to its original place among those still listed. With positions 0, 1 and 4 in
// the list, position 3 goes in before 4, at row 2; if no larger position is found it goes to the
// end.
void TformDatainto::putBack(QListWidget* list, const QString& text, int position)
{
    int at = list->count();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(kPositionRole).toInt() > position) {
            at = i;
            break;
        }
    auto* item = new QListWidgetItem(text);
    item->setData(kPositionRole, position);
    list->insertItem(at, item);
}

void TformDatainto::removeMatch()
{
    // With no current row the last match is taken; an empty grid gives -1 and nothing happens.
    const int row = m_matches->currentRow() >= 0 ? m_matches->currentRow() : m_matches->rowCount() - 1;
    if (row < 0)
        return;
    // Both entries are put back before the row is removed, since removing it deletes the cells
    // they are read from.
    putBack(m_dbFields, m_matches->item(row, ColData)->text(), m_matches->item(row, ColS)->text().toInt());
    putBack(m_sheetColumns, m_matches->item(row, ColExcel)->text(), m_matches->item(row, ColE)->text().toInt());
    m_matches->removeRow(row);
}

// Loads the matched columns into temtable1, lets the server check them and fills both lists of the
// last page. Table, rows and check share one transaction, so a failure leaves no half-filled
// table. Returns true once the transaction has been committed.
bool TformDatainto::stage()
{
    // matched fields in match order: their column name and sheet column
    QStringList names;
    // names, titles and sheetColumns run in parallel: the same index in each describes one match.
    QList<int> sheetColumns;
    QStringList titles;
    // Column names can't be bound as parameters and are written into the SQL text, so each must
    // fit this pattern: "goods_id" does, "2nd" or a name with a quote doesn't.
    static const QRegularExpression identifier(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    for (int r = 0; r < m_matches->rowCount(); ++r) {
        const Field& f = m_fields.value(m_matches->item(r, ColS)->text().toInt());
        if (!identifier.match(f.name).hasMatch())
            return false;
        names << f.name;
        titles << m_matches->item(r, ColData)->text();
        sheetColumns << m_matches->item(r, ColE)->text().toInt();
    }
    m_refused->clear();
    if (!sessionReady())
        return false;
    // A table left from an earlier try would make CREATE fail on the same name.
    dropStaging();
    QSqlQuery q(m_db);
    QStringList columns;
    // The columns are text, so the sheet's values go in as they stand and aren't converted while
    // staging.
    for (const QString& n : std::as_const(names))
        columns << QStringLiteral("\"%1\" text").arg(n);
    QString error;
    // PostgreSQL includes table creation in the transaction, so the rollback below removes the
    // table as well.
    bool ok = m_db.transaction()
              && q.exec(QStringLiteral("CREATE TEMP TABLE temtable1 (kv_row integer PRIMARY KEY, %1)").arg(columns.join(QStringLiteral(", "))));
    // One mark per matched field, plus one for the row number: fields a and b give VALUES (?, ?,
    // ?).
    QStringList marks(names.size(), QStringLiteral("?"));
    QStringList quotedNames;
    for (const QString& n : std::as_const(names))
        quotedNames << QLatin1Char('"') + n + QLatin1Char('"');
    m_staging = ok;
    ok = ok && q.prepare(QStringLiteral("INSERT INTO pg_temp.temtable1 (kv_row, %1) VALUES (?, %2)")
                             .arg(quotedNames.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    for (int i = 0; ok && i < m_sheet.rows.size(); ++i) {
        // Row numbers start at 1 and keep the sheet's order for the later ORDER BY. The values
        // must be bound in the order of the column list, row number first.
        q.addBindValue(i + 1);
        for (int c : std::as_const(sheetColumns))
            q.addBindValue(m_sheet.rows[i].value(c));
        ok = q.exec();
    }
    // the server refuses what cannot go in, and says why
    ok = ok && q.prepare(QStringLiteral("SELECT reason, rowtext FROM kv_import_check(?)"));
    q.addBindValue(m_tableName);
    ok = ok && q.exec();
    while (ok && q.next())
        m_refused->addItem(q.value(0).toString() + q.value(1).toString());
    if (!ok) {
        // The error is read before the rollback, which could replace it. If the transaction didn't
        // start, the query has no error of its own and the connection's is used.
        error = q.lastError().databaseText().isEmpty() ? m_db.lastError().databaseText() : q.lastError().databaseText();
        m_db.rollback();
        // The rollback took the table with it.
        m_staging = false;
        // the server's reason where it gave one in words; never the driver's
        const QString reason = SqlError::reasonFor(error);
        TAccessDialog::PlainBox(!reason.isEmpty() ? reason
                                : Reconnect::isLost(m_db)
                                    ? QStringLiteral("与数据库服务器的连接中断，Excel数据没有导入。请再点击“下一步”。")
                                    : QStringLiteral("暂存Excel数据时出错，没有导入任何数据，请稍后再试。"));
        return false;
    }
    // A temporary table keeps its rows after a commit by default, so they are there for addRows().
    m_db.commit();

    // clear() removes the headers too, including the record number written over the first one, so
    // the titles are set again below.
    m_staged->clear();
    m_staged->setColumnCount(names.size());
    m_staged->setHorizontalHeaderLabels(titles);
    m_staged->setRowCount(0);
    QSqlQuery rows(m_db);
    // The rows are read back after the check, so the grid shows what the table holds at that point
    // and not the raw sheet.
    if (rows.exec(QStringLiteral("SELECT %1 FROM pg_temp.temtable1 ORDER BY kv_row").arg(quotedNames.join(QStringLiteral(", "))))) {
        while (rows.next()) {
            const int r = m_staged->rowCount();
            m_staged->insertRow(r);
            for (int c = 0; c < names.size(); ++c)
                m_staged->setItem(r, c, new QTableWidgetItem(rows.value(c).toString()));
        }
    }
    const int charWidth = m_staged->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // Each column gets the width of 20 digits in the grid's font.
    for (int c = 0; c < names.size(); ++c)
        m_staged->setColumnWidth(c, 20 * charWidth);
    return true;
}

// Imports the staged rows and closes the dialog on success. Other outcomes leave it open on the
// last page.
void TformDatainto::addRows()
{
    if (m_staged->rowCount() == 0) {
        TAccessDialog::PlainBox(QStringLiteral("没有符合条件的数据可以导入"));
        return;
    }
    // the staged rows live in the session: one ended meanwhile stages them again
    if (!m_staging || Reconnect::isLost(m_db)) {
        // sessionReady() has to come first, since stage() needs a live connection. If either
        // fails, the user has been told and nothing is imported.
        if (!sessionReady() || !stage())
            return;
    }
    // The call names the target table but carries no rows, and it runs on m_db because the
    // temporary table is visible in that session alone.
    const ServerActionResult r = runServerAction(
        {.what = QStringLiteral("Excel数据导入"), .proc = QStringLiteral("kv_import_rows"), .args = {m_tableName}}, m_db);
    switch (r.outcome) {
    case ServerActionResult::Done:
        // With answerLost the import is done but its count isn't known, so the message is left out
        // and the dialog still closes.
        if (!r.answerLost)
            TAccessDialog::PlainBox(QStringLiteral("成功添加%1条记录！").arg(r.answer.toInt(QStringLiteral("kv_import_rows"))));
        accept();
        return;
    case ServerActionResult::Refused: {
        // the server's refusal says why (a code another workstation added meanwhile)
        const QString reason = r.refusal();
        // The dialog stays open, so the user can go back and stage again.
        TAccessDialog::PlainBox(reason.isEmpty() ? QStringLiteral("导入失败！不明错误。") : QStringLiteral("导入失败！") + reason);
        return;
    }
    case ServerActionResult::NotDone:
        // told; the staging table went with the old session: staged again for the next 完成
        m_staging = false;
        // The rows are staged again but not imported; that waits for another click.
        if (sessionReady())
            stage();
        return;
    case ServerActionResult::Unknown:
        return;   // told
    }
}

// Writes one refused row per line as UTF-8 with Windows line ends, the last line included: A and B
// become A, CRLF, B, CRLF. Errors are shown here, so the caller needs to act just on true.
bool TformDatainto::exportRefused(const QString& path)
{
    QStringList lines;
    for (int i = 0; i < m_refused->count(); ++i)
        lines << m_refused->item(i)->text();
    QString error;
    if (!GridExport::writeFile(path, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8(), &error)) {
        TAccessDialog::PlainBox(error);
        return false;
    }
    return true;
}
