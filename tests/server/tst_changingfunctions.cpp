// Every server function a workstation may call that can change data (volatile and run with the
// owner's rights) has a decision on who may call it, and the decision holds: the operator's
// right, the administrator, the owner, or a login alone where db/README.md says why. A new such
// function without a decision fails here. On a fresh copy of the demo account set, operator
// 0002 calls them from a workstation's own connection; every call is rolled back.
#include "ServerFixture.h"

#include <QSqlError>

using namespace kvtest;

namespace {
const QString kNoRight = QStringLiteral("您无此操作权限，请对本用户进行授权");
const QString kNoLogin = QStringLiteral("尚未登录，不能修改数据，请先登录");

enum class Who {
    Right,     // the operator's right (the rights map): refused once withdrawn
    Admin,     // the administrator alone (operator 0001, with his right where the map has one)
    Owner,     // the account set's owner alone (administrative commands)
    Login,     // a login alone: keys and numbers, the login itself, one's own password and save marks
    Derived,   // a login alone: it writes only what follows from rows the caller may write anyway
    Nothing,   // changes no data
};

struct Decision
{
    const char* name;
    Who who;
    const char* call;   // a call that meets the decision (empty: none to show)
};

// The decisions, one per function.
const QList<Decision>& decisions()
{
    static const QList<Decision> all{
        {"bs_update_areatree", Who::Right, "SELECT * FROM bs_update_areatree('01')"},
        {"bs_update_goodstypetree", Who::Right, "SELECT * FROM bs_update_goodstypetree('01')"},
        {"bs_update_intypetree", Who::Right, "SELECT * FROM bs_update_intypetree('01')"},
        {"bs_update_outtypetree", Who::Right, "SELECT * FROM bs_update_outtypetree('01')"},
        {"cgrkgoodsprice_update", Who::Derived, "SELECT cgrkgoodsprice_update()"},
        {"change_user_password", Who::Login, "SELECT * FROM change_user_password('0002', 'demo', 'demo')"},
        {"creat_qgd", Who::Right, "SELECT * FROM creat_qgd('00000001')"},
        {"cw_cashflow_opening_save", Who::Right, "SELECT cw_cashflow_opening_save()"},
        {"cw_cashflow_prepare", Who::Right, "SELECT cw_cashflow_prepare('PZ000001')"},
        {"cw_data_start", Who::Right, "SELECT * FROM cw_data_start('209912')"},
        {"cw_data_start_del", Who::Right, "SELECT * FROM cw_data_start_del()"},
        {"cw_datatonext", Who::Right, "SELECT * FROM cw_datatonext()"},
        {"cw_datatonextdel", Who::Right, "SELECT * FROM cw_datatonextdel(1)"},
        {"cw_dengzhang", Who::Right, "SELECT * FROM cw_dengzhang()"},
        {"cw_dengzhang_del", Who::Right, "SELECT * FROM cw_dengzhang_del()"},
        {"cw_jiezhuansy", Who::Right, "SELECT * FROM cw_jiezhuansy(1, 1)"},
        {"cw_lrb_jisuan", Who::Right, "SELECT * FROM cw_lrb_jisuan('NOBILL')"},
        {"cw_lrbmb_craet_cw_lrb", Who::Right, "SELECT * FROM cw_lrbmb_craet_cw_lrb((SELECT min(billid) FROM storecw_lrbmbm), '202612')"},
        {"cw_pingzheng_fanshenhe", Who::Right, "SELECT * FROM cw_pingzheng_fanshenhe(ARRAY['PZ000001'])"},
        {"cw_pingzheng_shenhe", Who::Right, "SELECT * FROM cw_pingzheng_shenhe(ARRAY['PZ000002'])"},
        {"cw_xianjinllfp", Who::Right, "SELECT * FROM cw_xianjinllfp('PZ000001')"},
        {"cw_xjllb_jisuan", Who::Right, "SELECT * FROM cw_xjllb_jisuan('NOBILL')"},
        {"cw_xjllbmb_craet_cw_xjllb", Who::Right,
         "SELECT * FROM cw_xjllbmb_craet_cw_xjllb((SELECT min(billid) FROM storecw_xjllbmbm), '202612')"},
        {"cw_zcfzb_jisuan", Who::Right, "SELECT * FROM cw_zcfzb_jisuan('NOBILL')"},
        {"cw_zcfzbmb_craet_cw_zcfzb", Who::Right,
         "SELECT * FROM cw_zcfzbmb_craet_cw_zcfzb((SELECT min(billid) FROM storecw_zcfzbmbm), '202612')"},
        {"danjuxiaoshu_set", Who::Admin, "SELECT * FROM danjuxiaoshu_set('2', '3')"},
        {"delete_catalogue_row", Who::Admin, "SELECT delete_catalogue_row('NOROW')"},
        {"delete_operator", Who::Admin, "SELECT delete_operator('NOUSER')"},
        {"delete_rows", Who::Right, "SELECT delete_rows('unit', ARRAY['unitid'], ARRAY['NOROW'])"},
        {"get_bill_no", Who::Right, "SELECT * FROM get_bill_no('storeqgdm', '2026-12-01', 'QG')"},
        {"get_cred_code_no", Who::Right, "SELECT * FROM get_cred_code_no(1)"},
        {"get_cwpz_billid", Who::Login, "SELECT * FROM get_cwpz_billid()"},
        {"getkeycodekeyvalue", Who::Login, "SELECT * FROM getkeycodekeyvalue('AREA', '01')"},
        {"getkeyvalue", Who::Login, "SELECT * FROM getkeyvalue('GOODS')"},
        {"getkeyvalue00", Who::Login, "SELECT * FROM getkeyvalue00('GOODS')"},
        {"initialcw_initbala", Who::Right, "SELECT initialcw_initbala()"},
        {"inserttosecurity", Who::Admin, "SELECT * FROM inserttosecurity('0002')"},
        {"issue_invoice", Who::Right, "SELECT issue_invoice('storecgrkm', 'NOBILL', 'FP1', '2026-12-01', 2)"},
        {"kv_fee_run_report", Who::Right, "SELECT * FROM kv_fee_run_report()"},
        {"kv_import_lock", Who::Admin, "SELECT kv_import_lock('goods')"},
        {"kv_right_refusal", Who::Nothing, ""},
        {"lengcangjiesuanroot", Who::Login, "SELECT lengcangjiesuanroot()"},
        {"login_user", Who::Login, ""},
        {"pro_huojia_ins_storehuojia", Who::Right, "SELECT * FROM pro_huojia_ins_storehuojia('NOSHELF')"},
        {"pro_store_ins_storehuojia", Who::Right, "SELECT * FROM pro_store_ins_storehuojia('NOSTORE')"},
        {"save_mark", Who::Login, "SELECT save_mark(gen_random_uuid())"},
        {"save_outcome", Who::Login, "SELECT save_outcome(gen_random_uuid(), 1)"},
        {"set_user_password", Who::Admin, "SELECT * FROM set_user_password('0002', 'demo')"},
        {"sm_data_start", Who::Admin, "SELECT * FROM sm_data_start('202601')"},
        {"sm_datatonext", Who::Admin, "SELECT * FROM sm_datatonext('202612')"},
        {"sm_datatonextdel", Who::Admin, "SELECT * FROM sm_datatonextdel('202701')"},
        {"stop_order", Who::Right, "SELECT * FROM stop_order('storexsddm', 'NOBILL')"},
        {"store_calculate_aprice", Who::Right, "SELECT * FROM store_calculate_aprice('202612')"},
        {"store_tally", Who::Right, "SELECT * FROM store_tally('NOBILL', 'STOREQGDM')"},
        {"store_tally_del", Who::Right, "SELECT * FROM store_tally_del('NOBILL', 'STOREQGDM')"},
        {"storeledger_bj_creat_cgdd", Who::Right, "SELECT * FROM storeledger_bj_creat_cgdd('202612', '2026-12-01', '演示操作员')"},
        {"sys_data_rebuild", Who::Owner, "SELECT sys_data_rebuild()"},
        {"update_data", Who::Nothing, ""},
        {"update_iteminfo_fullname_all", Who::Derived, "SELECT update_iteminfo_fullname_all()"},
    };
    return all;
}

// The call's failure, or its answer (first row, cells joined by '|'); rolled back.
QString outcome(const QSqlDatabase& conn, const QString& sql)
{
    QSqlQuery q(conn);
    q.exec(QStringLiteral("BEGIN"));
    QString text;
    if (!q.exec(sql)) {
        text = QStringLiteral("ERROR ") + q.lastError().databaseText();
    } else if (q.isSelect() && q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << q.value(i).toString();
        text = cells.join(QLatin1Char('|'));
    }
    q.exec(QStringLiteral("ROLLBACK"));
    return text;
}
} // namespace

class TestChangingFunctions : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

    QSqlDatabase clerk() const { return QSqlDatabase::database(QStringLiteral("ws0002")); }
    QSqlDatabase anonymous() const { return QSqlDatabase::database(QStringLiteral("nobody")); }
    void setAllRights(bool granted) const
    {
        db->exec(QStringLiteral("UPDATE security SET canaccess = ? WHERE userid = '0002'"), {granted ? 1 : 0});
    }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>(TestDatabase::Demo);
        db->open(QStringLiteral("ws0002"));
        db->signIn(QStringLiteral("ws0002"), QStringLiteral("0002"));
        db->open(QStringLiteral("nobody"));
        db->signIn(QStringLiteral("nobody"), {});
    }
    void cleanupTestCase() { db.reset(); }

    // The functions from the catalog and the decisions name the same functions.
    void everyChangingFunctionHasADecision()
    {
        const QStringList catalog = rowsOf(db->owner(), QStringLiteral(
                                                            "SELECT DISTINCT p.proname FROM pg_proc p "
                                                            " WHERE p.pronamespace = 'dbo'::regnamespace AND p.prosecdef AND p.provolatile = 'v' "
                                                            "   AND p.prokind IN ('f', 'p') AND p.prorettype <> 'trigger'::regtype "
                                                            "   AND has_function_privilege('kv_workstation', p.oid, 'EXECUTE') ORDER BY 1"));
        QStringList decided;
        for (const Decision& d : decisions())
            decided << QString::fromLatin1(d.name);
        std::sort(decided.begin(), decided.end());
        QStringList undecided, gone;
        for (const QString& f : catalog)
            if (!decided.contains(f))
                undecided << f;
        for (const QString& f : std::as_const(decided))
            if (!catalog.contains(f))
                gone << f;
        QVERIFY2(undecided.isEmpty(), qPrintable(QStringLiteral("no decision for: ") + undecided.join(QStringLiteral(", "))));
        QVERIFY2(gone.isEmpty(), qPrintable(QStringLiteral("decided but not callable: ") + gone.join(QStringLiteral(", "))));
    }

    // What each decision says holds: an operator with every right withdrawn is refused where a
    // right, the administrator or the owner decides, and not for want of a right once they are
    // back; a session nobody logged in on changes nothing through the others.
    void everyDecisionHolds()
    {
        QStringList wrong;
        for (bool granted : {false, true}) {
            setAllRights(granted);
            for (const Decision& d : decisions()) {
                const QString call = QString::fromUtf8(d.call);
                if (call.isEmpty())
                    continue;
                if (d.who == Who::Login || d.who == Who::Derived) {
                    if (!granted && !outcome(anonymous(), call).contains(kNoLogin))
                        wrong << QStringLiteral("%1 without a login: %2").arg(call, outcome(anonymous(), call));
                    continue;
                }
                const QString o = outcome(clerk(), call);
                const bool refused = o.contains(kNoRight) || (d.who != Who::Right
                                                             && (o.contains(QStringLiteral("只有系统管理员")) || o.contains(QStringLiteral("只有帐套所有者"))));
                if (granted ? (d.who == Who::Right && refused) : !refused)
                    wrong << QStringLiteral("%1 %2: %3").arg(granted ? QStringLiteral("granted") : QStringLiteral("withdrawn"), call, o);
            }
        }
        setAllRights(true);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestChangingFunctions)
#include "tst_changingfunctions.moc"
