/*
 * Maintains the operator accounts on top of the single-table template: a save posts the row
 * locally, then sends it with its rights and password to the server as one change. The change
 * handlers first call requireAdministrator, which leaves by Abort when the user lacks the right.
 * The dataset keeps posted rows pending until store succeeds, so "being edited" and "posted but
 * not yet stored" are separate states, and both count as unsaved. A failed save puts the row back
 * into edit; a failed delete is undone in the dataset.
 */
#include "masterdata/TFormUSERS.h"

#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/FieldLink.h"
#include "data/ServerChange.h"
#include "data/ServerProc.h"
#include "data/SilentAbort.h"
#include "data/SqlError.h"
#include "data/TAccessDialog.h"
#include "foundation/PublicRoutines.h"
#include "foundation/TFrmMain.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {
// Compared with the trimmed USERID in DeleteRecord, so the text must stay the full four digits.
const QString kAdmin = QStringLiteral("0001");

// Turns the three ways a procedure can fail into one exception, so that a caller inside a server
// change only has to let it pass. The checks run from the most to the least specific message: the
// call's own error, then the refusal text the procedure returned, then a plain false in "ok".
void throwOnFailure(const char* proc, const ProcResult& r, const QString& userId)
{
    if (!r.ok)
        throw SqlError(r.error);
    if (const QString refusal = r.text(QStringLiteral("refusal")); !refusal.isEmpty())
        throw SqlError(refusal);
    // A result without an "ok" column counts as success; only a value that is present and false
    // fails. For INSERTTOSecurity and user 0007 the message reads "INSERTTOSecurity: 0007".
    if (r.value(QStringLiteral("ok")).isValid() && !r.value(QStringLiteral("ok")).toBool())
        throw SqlError(QStringLiteral("%1: %2").arg(QString::fromLatin1(proc), userId));
}

// The first argument must be the user id, since it is what the error message names.
void callOrThrow(const char* proc, const QVariantList& args)
{
    const ProcResult r = callProc(QString::fromLatin1(proc), args);
    throwOnFailure(proc, r, args.value(0).toString());
}

// For calls that carry a password. Only the first argument, the user id, goes into the error text,
// so the password must never be put first.
void callPrivatelyOrThrow(const char* proc, const QStringList& args)
{
    throwOnFailure(proc, callProcPrivately(QString::fromLatin1(proc), args), args.value(0));
}
} // namespace

TFormUSERS::TFormUSERS(const WindowArgs& args, QWidget* parent) : TFormSingleTable(args, parent)
{
    setObjectName(QStringLiteral("FormUSERS"));
    setWindowTitle(QStringLiteral("用户资料"));
    fcLabel7->setText(QStringLiteral("用户资料"));
    fcLabel1->setText(QStringLiteral("用户编码"));
    fcLabel2->setText(QStringLiteral("用户名称"));
    // the remark has no control here
    fcLabel3->hide();
    wwDBEdit2->hide();
    for (QToolButton* b : {ToolButtonDataTo, ToolButtonPRINT, ToolButtonPrintStyle, ToolButtonSearch})
        b->hide();

    AQryGoodsType = new Dataset(this);
    AQryGoodsType->setObjectName(QStringLiteral("AQryGoodsType"));
    AQryGoodsType->setSql(QStringLiteral("select * from USERS order by USERID"));
    AQryGoodsType->setUpdateTable(QStringLiteral("users"));
    AQryGoodsType->setKeyFields({QStringLiteral("userid")});
    // Deleting goes through this server function and not through a plain delete on the update
    // table.
    AQryGoodsType->setDeleteFunction(QStringLiteral("delete_operator"));
    // The code is fetched before the insert begins and kept in m_nextCode, because there is no new
    // row to write it to yet; afterInsert then puts it into the row.
    AQryGoodsType->beforeInsert = [this](Dataset&) {
        m_nextCode = GetNextCode4(QStringLiteral("USERS"), QStringLiteral("USERID"));
    };
    AQryGoodsType->afterInsert = [this](Dataset& ds) { ds.setValue(QStringLiteral("USERID"), m_nextCode); };
    setSingleDataset(AQryGoodsType, QStringLiteral("User_name"), QStringLiteral("USERID"));
    cxDBTreeList->setColumns({{.field = QStringLiteral("USERID"), .title = QStringLiteral("用户编码"), .width = 10},
                              {.field = QStringLiteral("User_name"), .title = QStringLiteral("用户名称"), .width = 16}});

    // the first check box serves the cost-price right, the second stays unused
    DBCheckBox1->setText(QStringLiteral("成本价查看权限"));
    DBCheckBox1->show();
    FieldLink::bind(DBCheckBox1, AQryGoodsType, QStringLiteral("CBPriceQX"));
    addField(nullptr, new QLabel(QStringLiteral("说明：成本价查看权限只对当前库存余额表有效；"), this));

    // The two password boxes are not bound to the dataset: what is typed stays in the controls and
    // reaches the server only as an argument of set_user_password.
    EditPassword = new QLineEdit(this);
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    EditPassword->setEchoMode(QLineEdit::Password);
    EditPasswordConfirm = new QLineEdit(this);
    EditPasswordConfirm->setObjectName(QStringLiteral("EditPasswordConfirm"));
    EditPasswordConfirm->setEchoMode(QLineEdit::Password);
    addField(new QLabel(QStringLiteral("登录密码"), this), EditPassword);
    addField(new QLabel(QStringLiteral("确认密码"), this), EditPasswordConfirm);
}

bool TFormUSERS::HasUnsavedEdits() const
{
    // A row that was posted but not stored is no longer in edit, so the pending updates have to be
    // asked for as well; otherwise closing could drop it unnoticed.
    return AQryGoodsType->isEditing() || AQryGoodsType->hasPendingUpdates();
}

void TFormUSERS::requireAdministrator() const
{
    if (!TFrmMain::IsAdministrator()) {
        TAccessDialog::WarningBox(QStringLiteral("此用户无此操作权限，请修改权限设置或切换别的用户"));
        // Abort leaves by exception, so callers need no result to test: nothing after their call
        // to this method runs for a refused user.
        Abort();
    }
}

void TFormUSERS::clearPasswords()
{
    EditPassword->clear();
    EditPasswordConfirm->clear();
}

void TFormUSERS::AddRecord()
{
    requireAdministrator();
    TFormSingleTable::AddRecord();
}

void TFormUSERS::EditRecord()
{
    requireAdministrator();
    TFormSingleTable::EditRecord();
}

void TFormUSERS::DeleteRecord()
{
    requireAdministrator();
    Dataset* ds = AQryGoodsType;
    // The code is read only when a current row exists and is not being edited; in the other cases
    // the template's handler decides what happens.
    if (ds->isOpen() && !ds->isEmpty() && !ds->isEditing()
        && ds->value(QStringLiteral("USERID")).toString().trimmed() == kAdmin) {
        TAccessDialog::WarningBox(QStringLiteral("0001超级用户不能删除"));
        return;
    }
    TFormSingleTable::DeleteRecord();
    // The template only marks the row as deleted in the dataset. If it left nothing pending,
    // nothing is sent; otherwise the empty user id tells store that this is a deletion.
    if (ds->hasPendingUpdates() && !store({}, {}))
        ds->cancelUpdates();   // the operator stays, as the server has it
}

void TFormUSERS::CancelEdits()
{
    // The open edit is ended first, then the rows still pending are dropped. The passwords are
    // cleared too, so that they cannot be saved with another operator.
    TFormSingleTable::CancelEdits();
    // a row whose store failed is dropped with the cancel
    if (AQryGoodsType->hasPendingUpdates())
        AQryGoodsType->cancelUpdates();
    clearPasswords();
}

void TFormUSERS::SaveRecord()
{
    Dataset* ds = AQryGoodsType;
    // Pending rows are let through although nothing is in edit, so that a row whose store failed
    // can be sent again.
    if (!ds->isEditing() && !ds->hasPendingUpdates())
        return;
    requireAdministrator();
    // After a failed store the new row is back in edit, and its state is then no longer Insert.
    // Its row status still says Inserted, so the password stays compulsory on the second try.
    const bool isNew = ds->state() == Dataset::Insert
                       || (ds->recNo() >= 0 && ds->rowStatus(ds->recNo()) == Dataset::Inserted);
    const QString password = EditPassword->text();
    // Both password checks come before the post, so a refusal leaves the row in edit with the
    // typed values intact. For an existing operator two empty boxes pass, and store then leaves
    // the password alone.
    if (password != EditPasswordConfirm->text()) {
        TAccessDialog::WarningBox(QStringLiteral("两次输入的密码不一致，请重新输入"));
        return;
    }
    if (isNew && password.isEmpty()) {
        TAccessDialog::WarningBox(QStringLiteral("请为新操作员设置登录密码"));
        return;
    }
    TFormSingleTable::SaveRecord();
    if (ds->isEditing())
        return;   // the row could not be posted; the box said why
    // USERID is read after the post, from the row just saved. The boxes are cleared only on
    // success; after a failure the same password is still there for the next try.
    if (store(ds->value(QStringLiteral("USERID")).toString(), password))
        clearPasswords();
    else
        ds->edit();   // the user corrects the row and saves again
}

// An empty userId means a deletion: only the pending rows are applied. An exception on the way
// leaves done false, so the caller treats it like a refused change.
bool TFormUSERS::store(const QString& userId, const QString& password)
{
    // the row, its rights and its password under one mark: a lost answer is settled and told
    bool done = false;
    runGuarded([&] {
        done = applyAsServerChange(userId.isEmpty() ? QStringLiteral("删除操作员") : QStringLiteral("保存操作员"), *AQryGoodsType,
                                   [&](const QSqlDatabase&) {
                                       if (userId.isEmpty())
                                           return;
                                       // Runs on each save, for changed operators as well as new
                                       // ones. An exception here or in the password call fails the
                                       // whole change, the operator row included.
                                       callOrThrow("INSERTTOSecurity", {userId});
                                       if (!password.isEmpty())
                                           callPrivatelyOrThrow("set_user_password", {userId, password});
                                   });
    });
    return done;
}

void TFormUSERS::OnRecordStateChanged()
{
    // The template sets the controls first; the lines below override it and would be undone if
    // they ran before it.
    TFormSingleTable::OnRecordStateChanged();
    // the code is drawn, never typed
    wwDBEdit1->setEnabled(false);
    const bool editing = AQryGoodsType->isEditing();
    EditPassword->setEnabled(editing);
    EditPasswordConfirm->setEnabled(editing);
}
