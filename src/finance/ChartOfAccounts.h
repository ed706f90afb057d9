#pragma once
// The chart of accounts (会计科目): the subjects of one class as a tree, from which a caller
// picks a subject and where subjects are added beside or below another, changed and deleted;
// and the subject edit dialog. Codes follow the level lengths the server answers; the server
// keeps the level, the detail flag and the full names.
#include "foundation/WindowServices.h"

#include <QDialog>

class Dataset;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTreeWidget;
class QCheckBox;
class QComboBox;

class TDLGFormZw_km : public QDialog
{
    Q_OBJECT
    // 1 from the main menu; 2 picks by double click; 3 picks only subjects without sub-subjects
    Q_PROPERTY(int Mode MEMBER Mode)
public:
    explicit TDLGFormZw_km(const WindowArgs& args, QWidget* parent = nullptr);

    int Mode = 1;
    QString ChosenSubjectCode;
    QString ChosenSubjectName;

    QTabBar* TabControl1;
    QTreeWidget* cxDBTreeList1;
    Dataset* LooK_ItemInfo;   // the subjects of the class shown

    // Reloads the class of the selected tab and keeps the subject current where it is listed.
    void ReloadSubjects(const QString& current = {});
    // Makes the subject of the code the current one (false when it is not listed).
    bool SelectSubject(const QString& code);

    virtual void ChooseSubject();       // BitBtn1 确定
    virtual void AddSiblingSubject();   // Button1 增加同级
    virtual void AddChildSubject();     // Button2 增加下级
    virtual void EditSubject();         // Button3 修 改
    virtual void DeleteSubject();       // Button4 删 除

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    int subjectClass() const;
    bool usedInVouchers(const QString& code) const;
    void treeActivated();
    // The current subject, after the tree's selection.
    bool current() const;

    const WindowServices m_services;
};

class TDLGFormZw_kmEDIT : public QDialog
{
    Q_OBJECT
public:
    // `subjects` stands on the chart's current subject.
    TDLGFormZw_kmEDIT(int mode, int subjectClass, Dataset& subjects, const WindowServices& services,
                      QWidget* parent = nullptr);

    QLineEdit* Edit1;          // parent code
    QLabel* Label3;            // "---"
    QLineEdit* Edit2;          // own code part
    QLineEdit* DBEdit1;        // name
    QRadioButton* RadioDebit;  // 余额方向: 借方
    QRadioButton* RadioCredit; //           贷方
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    QComboBox* DBLookupComboBox1;
    QCheckBox* wwCheckBox1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

    int levelLength() const { return m_levelLength; }
    // The code the dialog saved, empty until it saved one.
    const QString& savedCode() const { return m_saved; }

    // BitBtn1 确定
    virtual void SaveSubject();

protected:
    void done(int r) override;

private:
    LookupCache* const m_lookups;
    int m_mode;
    int m_class;
    QString m_parent;
    QString m_oldCode;
    QString m_loadedPart;
    int m_levelLength = 4;
    QString m_saved;
};
