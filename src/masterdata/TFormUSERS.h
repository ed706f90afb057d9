#pragma once
// The operators ("用户资料"), for the administrator only. A new operator takes the next
// four-digit code and a password set here (stored as a salted hash by the server); the operator
// row, its rights rows and its password are stored in one transaction, so a failed save leaves
// no operator behind. The administrator "0001" cannot be deleted.
#include "masterdata/TFormSingleTable.h"

class TFormUSERS : public TFormSingleTable
{
    Q_OBJECT
public:
    explicit TFormUSERS(const WindowArgs& args, QWidget* parent = nullptr);

    Dataset* AQryGoodsType;     // the operators
    QLineEdit* EditPassword;
    QLineEdit* EditPasswordConfirm;

    bool HasUnsavedEdits() const override;

protected:
    void AddRecord() override;
    void EditRecord() override;
    void DeleteRecord() override;
    void CancelEdits() override;
    void SaveRecord() override;
    void OnRecordStateChanged() override;

private:
    // Refuses every change by anybody but the administrator.
    void requireAdministrator() const;
    // Stores the pending rows with what goes with them, in one transaction; on failure
    // everything is rolled back and the rows stay pending.
    bool store(const QString& userId, const QString& password);
    void clearPasswords();

    QString m_nextCode;
};
