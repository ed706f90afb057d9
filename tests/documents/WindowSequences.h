#pragma once
// Random sequences of what a user, the network and another workstation do to a bill window,
// run against the real server and checked after every step against a model: what the user last
// saw saved, what he typed since, what the other workstation did. After each step (a) every
// line the window shows belongs to the head it shows, (b) the server holds for every bill
// exactly what the model says was saved, by this window or the other, and (c) what the user was
// told matches what happened. A lost answer is settled from the server as the program must:
// stored is what that save sent, no more.
#include "billengine/TDBOperation.h"
#include "billengine/TFormBillROOT.h"
#include "data/Decimal.h"
#include "data/ServerProc.h"
#include "documents/ColdStorageDriver.h"
#include "documents/TFormQGDBILL.h"
#include "masterdata/MasterDataWindows.h"
#include "finance/FinanceWindows.h"
#include "foundation/WindowFactory.h"
#include "finance/TFormCWPingZBILL.h"
#include "support/CuttingRelay.h"
#include "support/MessageRecorder.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>

namespace WindowSequences {
using namespace TemplateFixture;

// A bill as the model, the server and the window hold it: the head's 备注, whether it is
// posted, and its lines by key, each as the text of the values the user types.
struct Bill
{
    QString memo;
    int posted = 0;
    std::map<QString, QString> lines;
    bool operator==(const Bill&) const = default;
    QString text() const
    {
        QStringList l;
        for (const auto& [key, value] : lines)
            l << key + QLatin1Char('=') + value;
        return QStringLiteral("%1|%2|%3").arg(memo).arg(posted).arg(l.join(QLatin1Char(',')));
    }
};
using Bills = std::map<QString, Bill>;

inline QString number(const QVariant& v)
{
    return Decimal::fromVariant(v).toString(2);
}

// One bill window kind as the sequences drive it.
struct Kind
{
    const char* name;
    QString window;
    QString headTable;
    QString lineTable;
    // a line's values as text, in SQL over the line row d, and from the window's row
    QString lineSql;
    std::function<QString(Dataset&, int)> lineText;
    // the server's head total that must equal the lines' (empty: none)
    QString totalSql;
    // the head's 备注 editor (empty: the kind's 备注 is a line's text, typed by editLine)
    const char* memoEditor;
    // 新增's first lines, 增加明细 with a value, a line's value typed, a line's text typed;
    // false when a step failed
    std::function<bool(TFormBillROOT*, int value)> fillNew;
    std::function<bool(TFormBillROOT*, int value, int pick)> addLine;
    std::function<bool(TFormBillROOT*, int row, int value)> typeValue;
    std::function<bool(TFormBillROOT*, int row, const QString& text)> typeText;
    // whether the window itself refuses to save the lines (none left, unbalanced)
    std::function<bool(const Bill&)> refusedByWindow;
    // the button that reads the bills again (empty: the kind has none)
    const char* refresh;
    // moving to the previous and next bill
    const char* prior;
    const char* next;
    // whether the other workstation posts and un-posts the kind's bills (through the server's
    // posting procedures)
    bool posts;
    // the head's flag under which the window refuses 修改 (posted, audited)
    QString locked;
};

inline void typeHead(QWidget* w, const char* editor, const QString& text)
{
    auto* e = w->findChild<QLineEdit*>(QString::fromLatin1(editor));
    QVERIFY2(e, editor);
    e->setText(text);
    emit e->editingFinished();
    QCoreApplication::sendPostedEvents();
}

// ---------------------------------------------------------------- 入库单(零仓)

namespace cold {
const QString kClient = QStringLiteral("00000001");
const QStringList kGoods{QStringLiteral("01.010001"), QStringLiteral("020001")};
const QStringList kSlots{QStringLiteral("0100000003"), QStringLiteral("0100000004")};

inline bool lineOf(TFormBillROOT* root, int value, int pick)
{
    auto* w = static_cast<TFormColdStorageBill*>(root);
    pickGoods(w, kGoods[pick % kGoods.size()]);
    const QString slot = kSlots[(pick / 2) % kSlots.size()];
    ColdStorageDriver::withShelfDialog(w, [slot](QWidget* d) { ColdStorageDriver::confirmRow(d, QStringLiteral("STOREIDHUOJIAID"), slot); });
    if (QTest::currentTestFailed())
        return false;
    return typeCell(w->wwDBGrid1, w->qryDetail->recNo(), QStringLiteral("UNITQTY"), value);
}
} // namespace cold

inline Kind coldStorage()
{
    return {
        .name = "入库单(零仓)",
        .window = QStringLiteral("FormQGDBILL"),
        .headTable = QStringLiteral("storeqgdm"),
        .lineTable = QStringLiteral("storeqgdd"),
        .lineSql = QStringLiteral("d.unitqty::numeric(18,2)::text"),
        .lineText = [](Dataset& ds, int r) { return number(ds.valueAt(r, QStringLiteral("UNITQTY"))); },
        .totalSql = QStringLiteral("SELECT billid FROM storeqgdm m WHERE coalesce(sumqty, 0) <> "
                                   "coalesce((SELECT sum(unitqty) FROM storeqgdd d WHERE d.billid = m.billid), 0)"),
        .memoEditor = "wwDBEdit5",
        .fillNew =
            [](TFormBillROOT* root, int value) {
                auto* w = static_cast<TFormColdStorageBill*>(root);
                ColdStorageDriver::pickClient(w, cold::kClient);
                return !QTest::currentTestFailed() && cold::lineOf(root, value, 0);
            },
        .addLine =
            [](TFormBillROOT* w, int value, int pick) {
                click(w, QStringLiteral("ButtonADD"));
                return !QTest::currentTestFailed() && cold::lineOf(w, value, pick);
            },
        .typeValue = [](TFormBillROOT* w, int row, int value) { return typeCell(w->wwDBGrid1, row, QStringLiteral("UNITQTY"), value); },
        .typeText = {},
        .refusedByWindow = [](const Bill& b) { return b.lines.empty(); },
        .refresh = "ToolButton10",
        .prior = "ToolButton4",
        .next = "ToolButton5",
        .posts = true,
        .locked = QStringLiteral("FLAGPOST"),
    };
}

// ---------------------------------------------------------------- 记账凭证

namespace voucher {
// a line: subject, debit, credit, 摘要
inline QString text(Dataset& ds, int r)
{
    return QStringLiteral("%1:%2:%3:%4")
        .arg(ds.valueAt(r, QStringLiteral("ItemBM")).toString().trimmed(), number(ds.valueAt(r, QStringLiteral("debit"))),
             number(ds.valueAt(r, QStringLiteral("credit"))), ds.valueAt(r, QStringLiteral("brief")).toString());
}
inline Decimal side(const Bill& b, int field)
{
    Decimal sum;
    for (const auto& [key, line] : b.lines)
        sum += Decimal::fromVariant(line.section(QLatin1Char(':'), field, field));
    return sum;
}
// a balanced pair of lines: a debit on one subject, the same credit on another
inline bool pair(TFormBillROOT* w, int value, int pick, bool first)
{
    static const QStringList debits{QStringLiteral("1001"), QStringLiteral("660201")};
    static const QStringList credits{QStringLiteral("100201"), QStringLiteral("600101")};
    DBGrid* grid = w->wwDBGrid1;
    if (!first)
        click(w, QStringLiteral("ButtonADD"));
    int row = w->qryDetail->recNo();
    if (!typeCell(grid, row, QStringLiteral("ItemBM"), debits[pick % 2]) || !typeCell(grid, row, QStringLiteral("debit"), value))
        return false;
    click(w, QStringLiteral("ButtonADD"));
    row = w->qryDetail->recNo();
    return typeCell(grid, row, QStringLiteral("ItemBM"), credits[(pick / 2) % 2]) && typeCell(grid, row, QStringLiteral("credit"), value);
}
} // namespace voucher

inline Kind voucherKind()
{
    return {
        .name = "记账凭证",
        .window = QStringLiteral("FormCWPingZBILL"),
        .headTable = QStringLiteral("cw_pingzhengm"),
        .lineTable = QStringLiteral("cw_pingzhengd"),
        .lineSql = QStringLiteral("trim(d.itembm) || ':' || d.debit::numeric(18,2)::text || ':' || d.credit::numeric(18,2)::text "
                                  "|| ':' || coalesce(d.brief, '')"),
        .lineText = voucher::text,
        .totalSql = {},
        .memoEditor = nullptr,
        .fillNew = [](TFormBillROOT* w, int value) { return voucher::pair(w, value, 0, true); },
        .addLine = [](TFormBillROOT* w, int value, int pick) { return voucher::pair(w, value, pick, false); },
        .typeValue =
            [](TFormBillROOT* w, int row, int value) {
                // on the line's own side
                const bool debit = !Decimal::fromVariant(w->qryDetail->valueAt(row, QStringLiteral("debit"))).isZero();
                return typeCell(w->wwDBGrid1, row, debit ? QStringLiteral("debit") : QStringLiteral("credit"), value);
            },
        .typeText = [](TFormBillROOT* w, int row, const QString& text) { return typeCell(w->wwDBGrid1, row, QStringLiteral("brief"), text); },
        .refusedByWindow =
            [](const Bill& b) { return b.lines.empty() || voucher::side(b, 1).rounded(2) != voucher::side(b, 2).rounded(2); },
        .refresh = nullptr,
        .prior = "ToolButton4",
        .next = "ToolButton5",
        .posts = false,
        .locked = QStringLiteral("FLAGCheck"),
    };
}

// ---------------------------------------------------------------- the run

// A refusal: any box but one that says the bill is stored.
inline const QString kRefused = QStringLiteral("^(?!.*已经保存在服务器上).+");
// What a step is told while the server is out of reach after a lost answer: that the outcome
// is not known yet, or that the server is not reached and the edits stay.
inline const QString kStillUnknown = QStringLiteral("无法确定.*是否已经保存|无法连接数据库服务器.*窗口中的修改仍然保留");

class Sequence
{
public:
    Sequence(const Kind& kind, TestDatabase& db, CuttingRelay& relay, quint32 seed) : k(kind), db(db), relay(relay), rng(seed)
    {
        other = db.open(QStringLiteral("other"));
    }

    // Runs up to `steps` steps; false (with why() and the steps so far) at the first that fails.
    bool run(int steps)
    {
        w.reset(qobject_cast<TFormBillROOT*>(WindowFactory::create(k.window)));
        if (!w)
            return fail(QStringLiteral("window %1 not registered").arg(k.window));
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->resize(1100, 700);
        w->show();
        saved = serverBills();
        if (!check(QStringLiteral("opened")))
            return false;
        for (int i = 0; i < steps; ++i)
            if (!step(i + 1))
                return false;
        return true;
    }
    QString why() const { return m_why; }
    QString log() const { return m_log.join(QLatin1Char('\n')); }
    int failedAt() const { return m_log.size(); }

    ~Sequence()
    {
        relay.cutAtNextCommit(CuttingRelay::Nothing);
        relay.setOutOfReach(false);
        w.reset();
        settle();
    }

private:
    enum Net { Plain, LostStored, LostNotStored };
    struct Edit
    {
        QString billId;
        bool isNew = false;
        Bill bill;
        Bill read;   // the bill as the window had read it when the edit began
    };
    struct Lost
    {
        QString billId;
        Bill sent;
        Bill before;
        bool stored = false;
        // not stored, and maybe settled without a word by a save the window then refused
        bool quiet = false;
    };

    const Kind& k;
    TestDatabase& db;
    CuttingRelay& relay;
    std::mt19937 rng;
    QSqlDatabase other;
    std::unique_ptr<TFormBillROOT> w;
    MessageRecorder boxes;

    Bills saved;                  // what the server must hold
    std::optional<Edit> typed;    // what the window holds being edited
    std::optional<Lost> lost;     // a save whose answer was lost, not settled yet
    bool unreachable = false;
    std::set<QString> stale;      // bills the other workstation changed since the window read them
    int memoCount = 0;

    QStringList m_log;
    QString m_why;

    int pick(int n) { return n <= 1 ? 0 : int(rng() % unsigned(n)); }
    int value() { return 1 + pick(99); }
    bool fail(const QString& why)
    {
        m_why = why;
        if (!why.startsWith(QLatin1String("(c)")))
            m_why += QStringLiteral(" (told [%1])").arg(boxes.texts().join(QStringLiteral(" | ")));
        return false;
    }

    // ---- reading

    Bills serverBills() const
    {
        Bills out;
        QSqlQuery q(db.owner());
        q.exec(QStringLiteral("SELECT m.billid, coalesce(m.memo, ''), coalesce(m.%4, 0), d.itemno, %1 FROM %2 m LEFT JOIN %3 d ON d.billid = m.billid")
                   .arg(k.lineSql, k.headTable, k.lineTable, k.locked.toLower()));
        while (q.next()) {
            Bill& b = out[q.value(0).toString()];
            b.memo = k.memoEditor ? q.value(1).toString() : QString();
            b.posted = q.value(2).toInt();
            if (!q.value(3).isNull())
                b.lines[q.value(3).toString()] = q.value(4).toString();
        }
        return out;
    }
    std::optional<Bill> serverBill(const QString& id) const
    {
        const Bills all = serverBills();
        const auto it = all.find(id);
        return it == all.end() ? std::nullopt : std::optional<Bill>(it->second);
    }
    QString shownId() const
    {
        Dataset* head = w->qryMaster;
        return head->isOpen() && head->recordCount() > 0 && head->recNo() >= 0 ? head->value(QStringLiteral("BILLID")).toString() : QString();
    }
    Bill shown() const
    {
        Bill b;
        Dataset* head = w->qryMaster;
        if (k.memoEditor)
            b.memo = head->value(QStringLiteral("MEMO")).toString();
        b.posted = head->value(k.locked).toInt();
        Dataset* lines = w->qryDetail;
        for (int r = 0; r < lines->recordCount(); ++r)
            b.lines[lines->valueAt(r, QStringLiteral("ITEMNO")).toString()] = k.lineText(*lines, r);
        return b;
    }
    bool editing() const { return w->DBOperation1->NeedSaveFlag || w->qryMaster->isEditing(); }
    int rowOfKey(const QString& key) const
    {
        for (int r = 0; r < w->qryDetail->recordCount(); ++r)
            if (w->qryDetail->valueAt(r, QStringLiteral("ITEMNO")).toString() == key)
                return r;
        return -1;
    }

    // ---- the checker

    bool check(const QString& what)
    {
        // (a) every line shown belongs to the head shown
        const QString head = shownId();
        for (int r = 0; r < w->qryDetail->recordCount(); ++r) {
            const QString of = w->qryDetail->valueAt(r, QStringLiteral("BILLID")).toString();
            if (of != head)
                return fail(QStringLiteral("(a) after %1 the window shows head %2 with line %3 of bill %4")
                                .arg(what, head, w->qryDetail->valueAt(r, QStringLiteral("ITEMNO")).toString(), of));
        }
        // (b) the server holds what the model says was saved, every bill
        const Bills onServer = serverBills();
        if (onServer != saved) {
            QStringList diff;
            for (const auto& [id, b] : saved)
                if (!onServer.count(id) || onServer.at(id) != b)
                    diff << QStringLiteral("%1 saved [%2] server [%3]").arg(id, b.text(), onServer.count(id) ? onServer.at(id).text() : QStringLiteral("none"));
            for (const auto& [id, b] : onServer)
                if (!saved.count(id))
                    diff << QStringLiteral("%1 saved [none] server [%2]").arg(id, b.text());
            return fail(QStringLiteral("(b) after %1: %2").arg(what, diff.join(QStringLiteral("; "))));
        }
        if (!k.totalSql.isEmpty()) {
            const QString wrong = db.scalar(QStringLiteral("SELECT string_agg(billid, ',') FROM (%1) t").arg(k.totalSql)).toString();
            if (!wrong.isEmpty())
                return fail(QStringLiteral("(b) after %1 the head total of %2 is not its lines' sum").arg(what, wrong));
        }
        // the window holds what the model says it holds
        if (typed) {
            if (!editing())
                return fail(QStringLiteral("after %1 the window no longer edits bill %2").arg(what, typed->billId));
            if (head != typed->billId || shown() != typed->bill)
                return fail(QStringLiteral("after %1 the window shows %2 [%3], typed was %4 [%5]")
                                .arg(what, head, shown().text(), typed->billId, typed->bill.text()));
        } else {
            if (editing())
                return fail(QStringLiteral("after %1 the window still edits bill %2").arg(what, head));
            if (!head.isEmpty() && !stale.count(head) && saved.count(head) && shown() != saved.at(head))
                return fail(QStringLiteral("after %1 the window shows %2 [%3], saved is [%4]").arg(what, head, shown().text(), saved.at(head).text()));
        }
        return true;
    }

    // (c) the boxes told, one pattern each, in order
    bool told(const QString& what, const QStringList& patterns)
    {
        const QStringList texts = boxes.texts();
        bool ok = texts.size() == patterns.size();
        for (int i = 0; ok && i < texts.size(); ++i)
            ok = QRegularExpression(patterns[i]).match(texts[i]).hasMatch();
        if (!ok)
            return fail(QStringLiteral("(c) after %1 told [%2], expected [%3]").arg(what, texts.join(QStringLiteral(" | ")), patterns.join(QStringLiteral(" | "))));
        return true;
    }

    // ---- the steps

    struct Choice
    {
        const char* name;
        int weight;
        bool (Sequence::*run)();
    };

    bool step(int n)
    {
        const bool local = typed.has_value();
        const bool shows = !shownId().isEmpty();
        const bool lines = typed && !typed->bill.lines.empty();
        std::vector<Choice> choices;
        const auto offer = [&](bool when, Choice c) {
            if (when)
                choices.push_back(c);
        };
        offer(!local, {"新增", 3, &Sequence::newBill});
        offer(!local && shows, {"修改", 5, &Sequence::editBill});
        offer(lines, {"件数", 5, &Sequence::typeValue});
        offer(local && !unreachable, {"增加明细", 2, &Sequence::addLine});
        offer(lines, {"删除明细", 2, &Sequence::deleteLine});
        offer(local, {"备注", 2, &Sequence::memo});
        offer(local, {"保存", 6, &Sequence::save});
        offer(local, {"取消", 2, &Sequence::cancel});
        offer(!local && k.refresh, {"刷新", 1, &Sequence::refresh});
        offer(!local && shows, {"前单/后单", 2, &Sequence::move});
        offer(true, {"另一工作站", 3, &Sequence::otherWorkstation});
        offer(unreachable, {"服务器恢复", 3, &Sequence::serverBack});
        int total = 0;
        for (const Choice& c : choices)
            total += c.weight;
        int r = pick(total);
        const Choice* chosen = &choices.front();
        for (const Choice& c : choices) {
            if (r < c.weight) {
                chosen = &c;
                break;
            }
            r -= c.weight;
        }
        m_log << QStringLiteral("%1. %2").arg(n).arg(QString::fromUtf8(chosen->name));
        boxes.clear();
        const bool held = (this->*chosen->run)();
        // KV_SEQ_TRACE: every step as it ends, to find one that never does
        if (qEnvironmentVariableIsSet("KV_SEQ_TRACE"))
            qInfo("%s", qPrintable(m_log.last()));
        return held;
    }
    void note(const QString& detail) { m_log.last() += QLatin1Char(' ') + detail; }
    QString last() const { return m_log.last(); }

    bool newBill()
    {
        click(w.get(), QStringLiteral("ToolButtonNEW"));
        const int v = value();
        if (!k.fillNew(w.get(), v) || QTest::currentTestFailed())
            return fail(QStringLiteral("新增 could not be typed"));
        note(QString::number(v));
        typed = Edit{.billId = shownId(), .isNew = true, .bill = shown(), .read = {}};
        typed->bill.posted = 0;
        return told(last(), {}) && check(last());
    }

    bool editBill()
    {
        const QString id = shownId();
        const bool postedHere = w->qryMaster->value(k.locked).toInt() == 1;
        const Bill before = shown();
        note(id);
        click(w.get(), QStringLiteral("ToolButtonEDIT"));
        if (postedHere)
            return told(last(), {kRefused}) && check(last());
        typed = Edit{.billId = id, .isNew = false, .bill = before, .read = before};
        return told(last(), {}) && check(last());
    }

    bool typeValue()
    {
        auto it = typed->bill.lines.begin();
        std::advance(it, pick(int(typed->bill.lines.size())));
        const int row = rowOfKey(it->first);
        const int v = value();
        note(QStringLiteral("%1 → %2").arg(it->first).arg(v));
        if (row < 0 || !k.typeValue(w.get(), row, v))
            return fail(QStringLiteral("the value could not be typed"));
        it->second = k.lineText(*w->qryDetail, row);
        if (!it->second.contains(QString::number(v)))
            return fail(QStringLiteral("line %1 shows [%2] after %3 was typed").arg(it->first, it->second).arg(v));
        return told(last(), {}) && check(last());
    }

    bool addLine()
    {
        const int v = value();
        note(QString::number(v));
        if (!k.addLine(w.get(), v, pick(4)) || QTest::currentTestFailed())
            return fail(QStringLiteral("增加明细 could not be typed"));
        // the new lines as the user sees them; the lines he had stay as they were
        const Bill now = shown();
        for (const auto& [key, text] : typed->bill.lines)
            if (!now.lines.count(key) || now.lines.at(key) != text)
                return fail(QStringLiteral("增加明细 changed line %1").arg(key));
        typed->bill.lines = now.lines;
        return told(last(), {}) && check(last());
    }

    bool deleteLine()
    {
        auto it = typed->bill.lines.begin();
        std::advance(it, pick(int(typed->bill.lines.size())));
        const int row = rowOfKey(it->first);
        note(it->first);
        if (row < 0)
            return fail(QStringLiteral("line %1 not shown").arg(it->first));
        w->wwDBGrid1->setCurrentIndex(w->wwDBGrid1->model()->index(row, 0));
        w->qryDetail->moveTo(row);
        click(w.get(), QStringLiteral("ButtonDEL"));
        typed->bill.lines.erase(it);
        return told(last(), {}) && check(last());
    }

    bool memo()
    {
        const QString text = QStringLiteral("备注%1").arg(++memoCount);
        note(text);
        if (k.memoEditor) {
            typeHead(w.get(), k.memoEditor, text);
            typed->bill.memo = text;
        } else {
            if (typed->bill.lines.empty())
                return told(last(), {}) && check(last());
            auto it = typed->bill.lines.begin();
            std::advance(it, pick(int(typed->bill.lines.size())));
            const int row = rowOfKey(it->first);
            if (row < 0 || !k.typeText(w.get(), row, text))
                return fail(QStringLiteral("备注 could not be typed"));
            it->second = k.lineText(*w->qryDetail, row);
        }
        return told(last(), {}) && check(last());
    }

    // What a save of the typed bill does once nothing is left to settle: refused by the window
    // itself, or stored. A bill the other workstation changed since the window read it is
    // either refused for that change (a box, the edits kept) or stored row by row: what was
    // typed here over the other's rows, a bill the other deleted not at all.
    bool refusedNow() const { return k.refusedByWindow(typed->bill); }
    bool againstOther() const { return !typed->isNew && stale.count(typed->billId); }
    // The outcome of the save just clicked, checked; `before` are the boxes the settling told.
    bool saveOutcome(QStringList expect)
    {
        if (refusedNow())
            return told(last(), expect << kRefused) && check(last());
        if (againstOther() && boxes.count() > expect.size()) {
            note(QStringLiteral("(refused for the other's change)"));
            return told(last(), expect << kRefused) && check(last());
        }
        if (againstOther()) {
            if (!saved.count(typed->billId))
                return fail(QStringLiteral("a save of bill %1, deleted by the other workstation, told nothing").arg(typed->billId));
            // what was changed here, over the other's rows
            Bill merged = saved.at(typed->billId);
            if (typed->bill.memo != typed->read.memo)
                merged.memo = typed->bill.memo;
            for (const auto& [key, text] : typed->read.lines)
                if (!typed->bill.lines.count(key))
                    merged.lines.erase(key);
            for (const auto& [key, text] : typed->bill.lines)
                if (!typed->read.lines.count(key) || typed->read.lines.at(key) != text)
                    merged.lines[key] = text;
            note(QStringLiteral("(stored over the other's change)"));
            saved[typed->billId] = merged;
            typed.reset();
            return told(last(), expect) && check(last());
        }
        saved[typed->billId] = typed->bill;
        typed.reset();
        return told(last(), expect) && check(last());
    }

    bool save()
    {
        // a lost answer still open
        if (lost) {
            if (unreachable) {
                click(w.get(), QStringLiteral("ToolButtonPOST"));
                // the window's own refusal comes first; or the server is not reached
                return told(last(), {refusedNow() ? kRefused : kStillUnknown}) && check(last());
            }
            if (refusedNow()) {
                // refused by the window before or after the lost save is settled
                click(w.get(), QStringLiteral("ToolButtonPOST"));
                if (boxes.count() == 1) {
                    lost->quiet = !lost->stored;
                    return told(last(), {kRefused}) && check(last());
                }
            } else {
                click(w.get(), QStringLiteral("ToolButtonPOST"));
            }
            const Lost l = *std::exchange(lost, std::nullopt);
            if (l.stored) {
                // the bill is stored: what that save sent is what the window read
                typed->isNew = false;
                typed->read = l.sent;
            }
            QStringList expect;
            if (l.stored) {
                if (typed->bill == l.sent) {
                    note(QStringLiteral("(stored earlier, nothing since)"));
                    typed.reset();
                    // a save that sent nothing new may have nothing to tell
                    if (l.sent == l.before && boxes.count() == 0)
                        return check(last());
                    return told(last(), {QStringLiteral("当时已经保存在服务器上，没有重复保存。窗口中显示的是")}) && check(last());
                }
                expect << QStringLiteral("当时已经保存在服务器上，没有重复保存；之后的修改现在接着保存");
                note(QStringLiteral("(stored earlier, more since)"));
            } else {
                note(QStringLiteral("(not stored earlier)"));
            }
            return saveOutcome(expect);
        }
        const int r = pick(10);
        // only a save that reaches COMMIT can lose its answer, and only one that changes the
        // bill leaves on the server what tells whether it was stored
        const bool changes = !saved.count(typed->billId) || saved.at(typed->billId) != typed->bill;
        const Net net = refusedNow() || againstOther() || !changes ? Plain : r < 6 ? Plain : r < 8 ? LostStored : LostNotStored;
        const bool away = net != Plain && pick(3) > 0;
        if (net != Plain) {
            note(QStringLiteral("%1%2").arg(net == LostStored ? QStringLiteral("answer to COMMIT lost") : QStringLiteral("COMMIT lost"),
                                            away ? QStringLiteral(", server out of reach") : QString()));
            relay.cutAtNextCommit(net == LostStored ? CuttingRelay::AnswerToCommit : CuttingRelay::Commit);
            relay.setOutOfReach(away);
        }
        const Bill sent = typed->bill;
        const std::optional<Bill> before = saved.count(typed->billId) ? std::optional<Bill>(saved.at(typed->billId)) : std::nullopt;
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        const bool cut = net != Plain && relay.hasCut();
        relay.cutAtNextCommit(CuttingRelay::Nothing);
        if (!cut)
            relay.setOutOfReach(false);
        if (net != Plain && !cut)
            return fail(QStringLiteral("the save sent no COMMIT to cut"));
        if (!cut)
            return saveOutcome({});
        if (!away) {
            // the answer regained at once: stored, or sent once more
            return saveOutcome(net == LostStored ? QStringList{QStringLiteral("但.*已经保存在服务器上，没有重复保存")} : QStringList{});
        }
        // nobody can tell yet: settled from the server, as the program must settle it
        unreachable = true;
        const std::optional<Bill> now = serverBill(typed->billId);
        Lost l{.billId = typed->billId, .sent = sent, .before = before.value_or(Bill{})};
        if (now && *now == sent)
            l.stored = true;
        else if (now != before)
            return fail(QStringLiteral("the lost save left bill %1 as [%2], neither sent nor before").arg(typed->billId, now ? now->text() : QStringLiteral("none")));
        if (l.stored)
            saved[l.billId] = sent;
        lost = l;
        note(l.stored ? QStringLiteral("(stored)") : QStringLiteral("(not stored)"));
        return told(last(), {QStringLiteral("无法确定.*是否已经保存")}) && check(last());
    }

    bool cancel()
    {
        if (lost && unreachable) {
            click(w.get(), QStringLiteral("ToolButtonCANCEL"));
            return told(last(), {kStillUnknown}) && check(last());
        }
        if (lost) {
            const Lost l = *std::exchange(lost, std::nullopt);
            note(l.stored ? QStringLiteral("(stored earlier)") : QStringLiteral("(not stored earlier)"));
            click(w.get(), QStringLiteral("ToolButtonCANCEL"));
            if (l.quiet && boxes.count() == 0) {
                typed.reset();
                return check(last());
            }
            if (l.stored) {
                typed.reset();
                if (l.sent == l.before && boxes.count() == 0)
                    return check(last());
                return told(last(), {QStringLiteral("当时已经保存在服务器上，没有重复保存。窗口中显示的是")}) && check(last());
            }
            // not stored: the window keeps the edits when it says so, else it drops them
            if (!(boxes.count() == 1 && boxes.last().contains(QStringLiteral("没有保存"))))
                return told(last(), {QStringLiteral("现已确认.*没有保存")});
            if (!boxes.last().contains(QStringLiteral("修改仍然保留")))
                typed.reset();
            return check(last());
        }
        click(w.get(), QStringLiteral("ToolButtonCANCEL"));
        typed.reset();
        return told(last(), {}) && check(last());
    }

    bool refresh()
    {
        click(w.get(), QString::fromLatin1(k.refresh));
        stale.clear();
        return told(last(), {}) && check(last());
    }

    bool move()
    {
        const bool forward = pick(2) == 1;
        note(forward ? QStringLiteral("后单") : QStringLiteral("前单"));
        click(w.get(), QString::fromLatin1(forward ? k.next : k.prior));
        return told(last(), {}) && check(last());
    }

    bool serverBack()
    {
        relay.setOutOfReach(false);
        unreachable = false;
        return told(last(), {}) && check(last());
    }

    // Another workstation changes, deletes, posts or un-posts a bill (the one edited here or
    // another); what the server did is what it did.
    bool otherWorkstation()
    {
        if (saved.empty())
            return check(last());
        auto it = saved.begin();
        std::advance(it, pick(int(saved.size())));
        const QString id = it->first;
        const int what = pick(k.posts ? 4 : 2);
        QSqlQuery q(other);
        switch (what) {
        case 0:
            note(QStringLiteral("修改 %1").arg(id));
            if (k.memoEditor) {
                q.prepare(QStringLiteral("UPDATE %1 SET memo = ? WHERE billid = ?").arg(k.headTable));
                q.addBindValue(QStringLiteral("另一工作站%1").arg(++memoCount));
            } else {
                q.prepare(QStringLiteral("UPDATE %1 SET brief = ? WHERE itemno = (SELECT min(itemno) FROM %1 WHERE billid = ?)").arg(k.lineTable));
                q.addBindValue(QStringLiteral("另一工作站%1").arg(++memoCount));
            }
            q.addBindValue(id);
            q.exec();
            break;
        case 1:
            note(QStringLiteral("删除 %1").arg(id));
            q.prepare(QStringLiteral("DELETE FROM %1 WHERE billid = ?").arg(k.headTable));
            q.addBindValue(id);
            q.exec();
            break;
        default:
            note(QStringLiteral("%1 %2").arg(what == 2 ? QStringLiteral("记帐") : QStringLiteral("取消记帐"), id));
            callProc(what == 2 ? QStringLiteral("STORE_Tally") : QStringLiteral("STORE_Tally_DEL"), {id, k.headTable}, other);
            break;
        }
        const std::optional<Bill> now = serverBill(id);
        if (!now || *now != it->second) {
            note(QStringLiteral("(done)"));
            stale.insert(id);
            if (now)
                it->second = *now;
            else
                saved.erase(it);
        } else {
            note(QStringLiteral("(refused)"));
        }
        return told(last(), {}) && check(last());
    }
};

// A fresh demo account set for one sequence, the program's shared connection through the relay.
struct DemoSet
{
    QTemporaryDir dataDir;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDmData> dm;

    explicit DemoSet(const CuttingRelay& relay)
    {
        qputenv("KELVORA_DATA_DIR", dataDir.path().toUtf8());
        db = std::make_unique<TestDatabase>(TestDatabase::Demo);
        loginValues();
        SysInfo.StockPeriod = db->scalar(QStringLiteral("SELECT kv_period()")).toString();
        SysInfo.FinancePeriod = db->scalar(QStringLiteral("SELECT kv_finance_period()")).toString();
        if (!db->reopenShared(relay.hostName()))
            throw std::runtime_error("the shared connection does not open through the relay");
        dm = std::make_unique<TDmData>();
        dm->Lookups->RefreshLookups();
        RegisterMasterDataWindows();
        RegisterDocumentWindows();
        RegisterFinanceWindows();
    }
    ~DemoSet()
    {
        settle();
        dm.reset();
        db.reset();
    }
};

// One sequence on a fresh demo set: empty when every step held, else what failed, the seed and
// the steps up to the failing one (the replay).
inline QString runOne(const Kind& kind, CuttingRelay& relay, quint32 seed, int steps, int* failedAt = nullptr)
{
    DemoSet set(relay);
    QString out;
    {
        Sequence s(kind, *set.db, relay, seed);
        if (!s.run(steps)) {
            out = QStringLiteral("%1 seed %2, step %3: %4\n%5").arg(QString::fromUtf8(kind.name)).arg(seed).arg(s.failedAt()).arg(s.why(), s.log());
            if (failedAt)
                *failedAt = s.failedAt();
        }
    }
    return out;
}

} // namespace WindowSequences
